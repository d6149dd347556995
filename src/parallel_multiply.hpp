#pragma once

#include <gmp.h>

#include "thread_pool.hpp"

// product = a * b, with both operands cut into runs of bits and the pairs,
// at most `pieces` of them, multiplied on the pool's threads: one large
// mpz_mul runs on a single core. `product` must not be `a` or `b`.
void parallel_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, unsigned pieces, ThreadPool& pool);
