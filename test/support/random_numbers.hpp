#pragma once

#include <cstddef>

#include <gmp.h>

#include "big_integer.hpp"

// Random numbers of a given number of digits, the same in every run.
class Random {
public:
    Random() { gmp_randinit_default(state_); }
    ~Random() { gmp_randclear(state_); }
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;
    // A random number of exactly `digits` digits, any of them.
    void number(mpz_ptr x, std::size_t digits)
    {
        BigInteger low;
        mpz_ui_pow_ui(low.get(), 10, static_cast<unsigned long>(digits - 1));
        BigInteger span;
        mpz_mul_ui(span.get(), low.get(), 9);
        mpz_urandomm(x, state_, span.get());
        mpz_add(x, x, low.get()); // in [10^(d-1), 10^d)
    }

private:
    gmp_randstate_t state_;
};
