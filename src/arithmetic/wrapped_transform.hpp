#pragma once

#include <cstddef>
#include <cstdint>

#include <gmp.h>

// The wrapped product by FLINT's transform itself (wrapped_multiply.hpp),
// for operands of at least wrap_from_limbs limbs: its contract, but for
// the multiplier and the operands' lengths, which the caller has checked.
// Call only on a CPU that runs the transform's code (x86-64-v3).
std::size_t transform_wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits);

// A factor's residues after the forward transforms of one wrap (its
// profile's primes and bits per coefficient, the depth of its length), for
// products by it at that wrap again, on any thread. Plain data, so that no
// code for it is compiled for x86-64-v3 and shared with callers on other
// CPUs; residues come from flint_aligned_alloc, and are null where none
// are kept.
struct TransformedFactor {
    std::uint64_t primes = 0;
    std::uint64_t bits = 0;
    unsigned depth = 0;
    double* residues = nullptr;
};

// Forms b's transform into `kept` (empty) for the wrap that a product of
// b by an operand of a_limbs limbs takes at least_bits; leaves it empty
// where such a product would not be wrapped. Same conditions as above.
void transform_keep_factor(TransformedFactor& kept, std::size_t a_limbs, mpz_srcptr b, std::size_t least_bits);

// transform_wrapped_multiply, with b's transform taken from `kept` where it
// holds one of the wrap chosen (kept may be empty, or of another wrap), and
// the product's bits below exact_from_bits not asked for: from there on
// they are those above; below, they may be less.
std::size_t transform_wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits,
                                       std::size_t exact_from_bits, const TransformedFactor& kept);
