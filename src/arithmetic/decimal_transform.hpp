#pragma once

#include <cstddef>
#include <cstdint>

// The steps of a product of numbers in base 10^19 by FLINT's transform:
// each limb one coefficient, reduced modulo three of FLINT's primes, whose
// product tells every coefficient of the product apart up to a shorter
// operand of decimal_transform_most_limbs() limbs. The steps are plain
// functions on plain arrays, so that the caller, compiled for any CPU,
// runs them on its threads in any grouping: each prime's cut and forward
// transform of each operand, each prime's pointwise product and inverse
// transform, then the coefficients put together in ranges, each range's
// carry added in by the caller. Their file alone is compiled for
// x86-64-v3: call them only on a CPU that runs the transform's code.

constexpr unsigned decimal_transform_primes = 3;

// A product's transform: its depth, the points it keeps (enough for every
// coefficient, a whole number of blocks), and each prime's run of
// residues in the buffer, in doubles.
struct DecimalTransform {
    unsigned depth = 0;
    std::uint64_t points = 0;
    std::uint64_t stride = 0;
    std::uint64_t block = 0; // points per block: ranges of put_together start at a multiple
};

// The transform of a product of operands of these lengths.
DecimalTransform decimal_transform(std::size_t a_limbs, std::size_t b_limbs);

// The longest shorter operand whose products the primes tell apart: every
// coefficient is below their product.
std::size_t decimal_transform_most_limbs();

// A buffer of `doubles`, aligned for the transform's vectors, from FLINT's
// allocator (the program's, checked); and its release.
double* decimal_transform_buffer(std::size_t doubles);
void decimal_transform_release(double* buffer);

// Prime `prime`'s residues of the operand's limbs (below 10^19 each) into
// `run` (the prime's run of a buffer), then its forward transform.
void decimal_transform_forward(double* run, const DecimalTransform& shape, unsigned prime, const std::uint64_t* limbs,
                               std::size_t size);

// Prime `prime`'s pointwise product of a's run by b's (by a's itself where
// b is null), scaled for put_together, then its inverse transform, into a's.
void decimal_transform_back(double* a_run, const double* b_run, const DecimalTransform& shape, unsigned prime);

// A base-10^19 number below 2^128: the carry out of a range.
struct DecimalCarry {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

// The product's coefficients [first, end), first a multiple of
// shape.block, put together from the residues after decimal_transform_back
// (the first prime's run at `residues`, the others `shape.stride` apart),
// into digits[first, end) in base 10^19, each with the carry from the one
// below it in the range. Returns the range's carry out: what adds to the
// digits from `end` on.
DecimalCarry decimal_transform_put_together(std::uint64_t* digits, const double* residues,
                                            const DecimalTransform& shape, std::size_t first, std::size_t end);
