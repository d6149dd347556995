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

// Frees x's limbs at once, leaving 0: a number is let go as soon as what
// it was needed for holds it, so that a whole tree of them is never live
// at once.
inline void free_limbs(mpz_ptr x)
{
    BigInteger empty;
    mpz_swap(x, empty.get());
}
