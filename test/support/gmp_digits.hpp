#pragma once

#include <string>
#include <vector>

#include <gmp.h>

// GMP's own digits of x, not through any code under test: the tests'
// reference for every conversion.
inline std::string gmp_digits(mpz_srcptr x)
{
    std::vector<char> digits(mpz_sizeinbase(x, 10) + 2);
    mpz_get_str(digits.data(), 10, x);
    return digits.data();
}
