#pragma once

#include <gmp.h>

#include "computation.hpp"

// From this many threads on, a whole product of large operands of like
// length goes to Toom-Cook (toom_multiply.hpp), whose products are fewer.
constexpr unsigned toom_from_threads = 5;

// Whether one large product on `threads` threads takes them all well (by
// Toom-Cook): then two such products gain nothing side by side, each on
// half the threads, and only hold both their scratch at once.
constexpr bool one_product_fills(unsigned threads) { return threads >= toom_from_threads; }

// product = a * b on up to `threads` threads. With the transform (see
// fast_multiply.hpp), on its own threads; with GMP's products, the operands
// are cut into runs of limbs and the pairs, at most `threads` of them,
// multiplied on the pool's threads: one large mpz_mul runs on a single
// core. `product` must not be `a` or `b`. A checkpoint of the computation's turn
// comes first.
void parallel_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, unsigned threads, const Computation& work);

// product = |a| * |b| mod 2^bits, the same way: pairs of runs that reach no
// bit below 2^bits are left out, and of the rest only the bits below.
void parallel_multiply_low(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, mp_bitcnt_t bits, unsigned threads,
                           const Computation& work);
