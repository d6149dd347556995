#pragma once

#include <cstddef>
#include <cstdint>

#include "computation.hpp"
#include "decimal_limbs.hpp"
#include "digits.hpp"

// The digits of a number in base 10^19: each limb's 19, written on the
// computation's threads, a range of limbs each.

// The modulus of the residue that comes with them: 2^61 - 1, a prime.
constexpr std::uint64_t limb_digits_modulus = (std::uint64_t{1} << 61) - 1;

struct LimbDigits {
    Digits digits;
    std::uint64_t residue = 0; // of the number, modulo limb_digits_modulus
};

// The digits of x, no leading zeros (a lone "0" for 0), followed by `zeros`
// zeros; and x's residue, from the same limbs as they are written, for a
// check against one formed apart from them. Throws std::bad_alloc where
// memory runs out.
LimbDigits digits_of_limbs(const DecimalLimbs& x, std::size_t zeros, const Computation& work);
