#include "factorial.hpp"

#include <array>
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

struct SmallDecimal {
    std::array<char, 20> digits;
    std::size_t size;
};

constexpr SmallDecimal to_decimal(std::uint64_t value)
{
    SmallDecimal decimal{};
    std::array<char, 20> reversed{};
    do {
        reversed[decimal.size++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < decimal.size; ++i)
        decimal.digits[i] = reversed[decimal.size - 1 - i];
    return decimal;
}

// Small factorials are most of what users ask for: a table made by the
// compiler, no GMP, no heap.
constexpr std::array<SmallDecimal, largest_word_sized_factorial + 1> make_small_factorials()
{
    std::array<SmallDecimal, largest_word_sized_factorial + 1> table{};
    std::uint64_t product = 1;
    for (std::size_t k = 0; k < table.size(); ++k) {
        product *= k == 0 ? 1 : k;
        table[k] = to_decimal(product);
    }
    return table;
}

constexpr auto small_factorials = make_small_factorials();

} // namespace

std::string_view small_factorial_decimal(unsigned long n)
{
    const SmallDecimal& decimal = small_factorials.at(n);
    return {decimal.digits.data(), decimal.size};
}

std::string factorial_decimal(unsigned long n)
{
    if (n <= largest_word_sized_factorial)
        return std::string(small_factorial_decimal(n));
    BigInteger product;
    mpz_fac_ui(product.get(), n);
    // Converted straight into the string's own storage: no second copy of a
    // result that can run to millions of digits.
    std::string digits(mpz_sizeinbase(product.get(), 10) + 1, '\0');
    mpz_get_str(digits.data(), 10, product.get());
    digits.resize(std::strlen(digits.c_str())); // the size estimate may be one too large
    return digits;
}
