#pragma once

#include <gmp.h>

#include "thread_pool.hpp"

// Division by Barrett's method: multiplications, cut up among a pool's
// threads, with a precomputed inverse instead of a division that one core
// would take long over.

// quotient = y / F and remainder = y % F for 0 <= y < 2^(f + j), where F
// (`divisor`) is odd and has f bits, and `inverse` is floor(2^(f + j) / F).
// The two multiplications are cut into `pieces` each. Throws logic_error
// when the result fails its checks (correct_quotient's), as a wrong
// inverse or faulty arithmetic would make it.
void divide_with_inverse(mpz_ptr quotient, mpz_ptr remainder, mpz_srcptr y, mpz_srcptr divisor, mpz_srcptr inverse,
                         unsigned pieces, ThreadPool& pool);

// Puts right a quotient estimate of y / F that is at most 2 too small, and
// forms the remainder; from the low bits of quotient * F alone, so a check
// by residues keeps a wrong quotient from passing. Throws logic_error
// ("a quotient from the inverse is more than 2 too small", or "... is
// wrong") when the estimate is not what it must be.
void correct_quotient(mpz_ptr quotient, mpz_ptr remainder, mpz_srcptr y, mpz_srcptr divisor, unsigned pieces,
                      ThreadPool& pool);
