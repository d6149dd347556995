#pragma once

#include <cstddef>

#include <gmp.h>

#include "computation.hpp"

// A quotient estimated from the top bits of a division is off by a few
// units; its remainder says by how many, and puts it right.

// The estimate is at most this far from the quotient.
constexpr long most_quotient_corrections = 4;

// The low bits of the dividend that estimate_remainder reads, for this
// divisor: a caller may keep only those of a dividend it needs no more.
std::size_t remainder_bits(mpz_srcptr divisor);

// remainder = dividend - quotient * divisor (divisor > 0), on up to
// `threads` threads, for an estimate `quotient` >= 0 within
// most_quotient_corrections + 1 of dividend / divisor: of the product
// only the low bits that such a remainder can differ in are formed.
// Further off, the result is the true remainder modulo a power of two
// above 8 * divisor, and no remainder correct_quotient can put right.
void estimate_remainder(mpz_ptr remainder, mpz_srcptr dividend, mpz_srcptr quotient, mpz_srcptr divisor,
                        unsigned threads, const Computation& work);

// Given an estimate `quotient` of dividend / divisor (divisor > 0) and its
// remainder dividend - quotient * divisor, makes both exact: 0 <= remainder
// < divisor. Returns how far the quotient moved (above 0: up). Throws
// std::logic_error where the estimate was further off than
// most_quotient_corrections, or the exact quotient would be below 0.
long correct_quotient(mpz_ptr quotient, mpz_ptr remainder, mpz_srcptr divisor);
