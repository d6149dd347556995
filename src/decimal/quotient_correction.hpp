#pragma once

#include <gmp.h>

// A quotient estimated from the top bits of a division is off by a few
// units; its remainder says by how many, and puts it right.

// The estimate is at most this far from the quotient.
constexpr long most_quotient_corrections = 4;

// Given an estimate `quotient` of dividend / divisor (divisor > 0) and its
// remainder dividend - quotient * divisor, makes both exact: 0 <= remainder
// < divisor. Returns how far the quotient moved (above 0: up). Throws
// std::logic_error where the estimate was further off than
// most_quotient_corrections, or the exact quotient would be below 0.
long correct_quotient(mpz_ptr quotient, mpz_ptr remainder, mpz_srcptr divisor);
