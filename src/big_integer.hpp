/*
 * Ties a GMP integer's limbs to a scope; copying is deleted, so no two objects clear the same
 * limbs.
 */
#pragma once

#include <gmp.h>

// An mpz_t that clears itself.
class BigInteger {
public:
    BigInteger() { mpz_init(value_); }
    ~BigInteger() { mpz_clear(value_); }
    BigInteger(const BigInteger&) = delete;
    BigInteger& operator=(const BigInteger&) = delete;
    mpz_ptr get() { return value_; }
    [[nodiscard]] mpz_srcptr get() const { return value_; }

private:
    mpz_t value_;
};
