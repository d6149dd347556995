#pragma once

#include <atomic>
#include <cstddef>

#include <gmp.h>

#include "computation.hpp"

// reciprocal = 2^shift / a to within 2 either way, for a > 0 not a power of
// 2, on as many of the pool's threads as `threads` holds at each step:
// Newton's iteration, whose products are cut among them, where GMP's
// division would run on one core. The count may be raised by another branch
// while this one runs, as the product beside it does when it ends and
// leaves its threads free. shift must be at least the bits of a.
void form_reciprocal(mpz_ptr reciprocal, mpz_srcptr a, std::size_t shift, const std::atomic<unsigned>& threads,
                     const Computation& work);
