#pragma once

#include <gmp.h>

#include "computation.hpp"

// The number of trailing zeros of n!: the exponent of 5 in it, which 2's
// always exceeds.
unsigned long factorial_trailing_zeros(unsigned long n);

// result = n! / 10^factorial_trailing_zeros(n), from the exponents of the
// primes up to n, on the computation's threads, with its checkpoints; its
// work counted in `progress` (a quarter for the factors, the rest for
// their chain of powers).
void factorial_without_zeros(mpz_ptr result, unsigned long n, const Computation& work, ProgressRange progress = {});
