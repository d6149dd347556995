#include "factorial.hpp"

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

} // namespace

std::string factorial_decimal(unsigned long n)
{
    BigInteger product;
    mpz_fac_ui(product.get(), n);
    // Converted straight into the string's own storage: no second copy of a
    // result that can run to millions of digits.
    std::string digits(mpz_sizeinbase(product.get(), 10) + 1, '\0');
    mpz_get_str(digits.data(), 10, product.get());
    digits.resize(std::strlen(digits.c_str())); // the size estimate may be one too large
    return digits;
}
