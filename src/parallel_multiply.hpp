#pragma once

#include <gmp.h>

#include "thread_pool.hpp"

// product = a * b for a, b >= 0, with the larger operand cut into `pieces`
// runs of bits multiplied on the pool's threads: one large mpz_mul runs on a
// single core. `product` must not be `a` or `b`.
void parallel_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, unsigned pieces, ThreadPool& pool);
