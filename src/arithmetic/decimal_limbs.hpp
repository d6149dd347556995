#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gmp.h>

#include "computation.hpp"
#include "decimal_base.hpp"

// Whole numbers in base 10^19, the largest power of ten below 2^64: their
// decimal digits are each limb's, 19 to a limb, with no conversion. A
// number's limbs go lowest first, with no zero limb at the top; 0 has
// none.

using DecimalLimbs = std::vector<std::uint64_t>;

// The limbs of x >= 0.
DecimalLimbs decimal_limbs_of(mpz_srcptr x);

// x = x * factor, for factor below decimal_limb_base.
void decimal_multiply_small(DecimalLimbs& x, std::uint64_t factor);

// From this many limbs in the shorter operand on, a product takes the
// transform where the computation's multiplier has it; below, long
// multiplication (doc/performance.md).
constexpr std::size_t decimal_transform_from_limbs = 48;

// product = a * b, exact, on up to `threads` of the computation's pool:
// by the transform's three primes (decimal_transform.hpp) where the
// multiplier is the transform and the shorter operand is long enough, its
// primes' steps side by side and its coefficients put together in as many
// ranges as threads; by long multiplication elsewhere. product may be a
// or b; a square is faster where a and b are the same object. Counts
// `units` of the computation's work done, in thirds as the transform's
// steps end: a turn's status moves within its largest products.
void decimal_multiply(DecimalLimbs& product, const DecimalLimbs& a, const DecimalLimbs& b, unsigned threads,
                      const Computation& work, std::uint64_t units = 0);
