#pragma once

#include <string>

#include <gmp.h>

// The digits of any x >= 0, as mpz_get_str gives them, by the program's
// conversion (decimal.hpp) of a copy of x, which it uses up, on up to
// `threads` threads (1: mpz_get_str itself), with the tree's leaves given
// `guard_limbs` (0 forces the exact fallback).
std::string decimal_digits_of_copy(mpz_srcptr x, unsigned threads, unsigned guard_limbs = 1);
