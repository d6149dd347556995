#pragma once

#include <cstddef>

#include <gmp.h>

#include "thread_pool.hpp"

// reciprocal = 2^shift / 5^exponent to within 2 either way, on the pool's
// threads: Newton's iteration, whose products are cut among them, where
// GMP's division would run on one core. shift must be at least the bits of
// 5^exponent.
void form_reciprocal_of_five_power(mpz_ptr reciprocal, std::size_t exponent, std::size_t shift, ThreadPool& pool);
