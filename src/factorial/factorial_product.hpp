#pragma once

#include <gmp.h>

#include "computation.hpp"

// The number of trailing zeros of n!: the exponent of 5 in it, which 2's
// always exceeds.
unsigned long factorial_trailing_zeros(unsigned long n);

// How far a turn has got when its product starts, is half done (its
// factors are multiplied, their powers not yet), and is done: the
// percentages the product counts its work in (see TurnControl).
constexpr unsigned product_stage_first = 0;
constexpr unsigned product_stage_middle = 5;
constexpr unsigned product_stage_last = 20;

// result = n! / 10^factorial_trailing_zeros(n), from the exponents of the
// primes up to n, on the pool's threads, with its checkpoints.
void factorial_without_zeros(mpz_ptr result, unsigned long n, const Computation& work);
