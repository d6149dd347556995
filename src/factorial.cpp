#include "factorial.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#include <gmp.h>

namespace {

class BigInteger {
public:
    BigInteger() { mpz_init(value_); }
    ~BigInteger() { mpz_clear(value_); }
    BigInteger(const BigInteger&) = delete;
    BigInteger& operator=(const BigInteger&) = delete;
    mpz_ptr get() { return value_; }

private:
    mpz_t value_;
};

// Small factorials are most of what users ask for: no GMP call, no heap.
std::string word_sized_factorial(unsigned long n)
{
    std::uint64_t product = 1;
    for (std::uint64_t k = 2; k <= n; ++k)
        product *= k;
    char digits[20];
    auto* const end = std::to_chars(digits, digits + sizeof digits, product).ptr;
    return {digits, end};
}

} // namespace

std::string factorial_decimal(unsigned long n)
{
    if (n <= largest_word_sized_factorial)
        return word_sized_factorial(n);
    BigInteger product;
    mpz_fac_ui(product.get(), n);
    // Converted straight into the string's own storage: no second copy of a
    // result that can run to millions of digits.
    std::string digits(mpz_sizeinbase(product.get(), 10) + 1, '\0');
    mpz_get_str(digits.data(), 10, product.get());
    digits.resize(std::strlen(digits.c_str())); // the size estimate may be one too large
    return digits;
}
