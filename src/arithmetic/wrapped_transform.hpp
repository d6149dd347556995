#pragma once

#include <cstddef>

#include <gmp.h>

// The wrapped product by FLINT's transform itself (wrapped_multiply.hpp),
// for operands of at least wrap_from_limbs limbs: its contract, but for
// the multiplier and the operands' lengths, which the caller has checked.
// Call only on a CPU that runs the transform's code (x86-64-v3).
std::size_t transform_wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits);
