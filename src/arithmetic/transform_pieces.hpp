#pragma once

// The pieces that products on FLINT's transform are made of, beside
// FLINT's own product: an operand cut into coefficients and reduced
// modulo the primes of one of FLINT's profiles, each prime's transform,
// and the coefficients put back together from their residues. For the
// files compiled for x86-64-v3 alone (fft_small.h holds vector code for
// it), called only on a CPU that has it.

#include <cstddef>
#include <cstdint>

#include <flint/fft_small.h>
#include <gmp.h>

using Limb = std::uint64_t;

// The smallest d with 2^d >= x.
unsigned ceiling_log2(Limb x);

// The coefficients of `bits` bits that `limbs` limbs make.
Limb coefficients(std::size_t limbs, Limb bits);

// A transform: one of FLINT's profiles (its number of primes and bits per
// coefficient) and the depth of its length, with its cost where chosen
// among others.
struct Shape {
    const profile_entry_struct* profile = nullptr;
    unsigned depth = 0;
    double cost = 0;
};

// A whole product's transform: its shape and the points it keeps, enough
// for every coefficient of the product (a truncated transform).
struct Whole {
    Shape shape;
    Limb points = 0;
};

// The whole product of operands of these lengths by `profile`, as FLINT's
// product makes it, with its cost by FLINT's measure.
Whole whole_transform(const profile_entry_struct& profile, std::size_t a_limbs, std::size_t b_limbs);

// How the coefficients are put together for a number of primes: the limbs
// that hold a coefficient's sum (FLINT's crt data must be of that length),
// those of each prime's cofactor that are not 0, and the block that does it.
struct Reconstruction {
    Limb limbs;
    Limb cofactor_limbs;
    void (*add)(Limb* sum, const Limb* residues, const crt_data_struct& crt, Limb first, Limb bits);
};

// The reconstruction for `primes` primes, or null for a number this code
// does not take.
const Reconstruction* reconstruction(Limb primes);

// Whether the context's crt data for `primes` primes are of the form that
// reconstruction(primes) takes: a profile of such primes may be chosen.
bool reconstructs(const mpn_ctx_struct& context, Limb primes);

// Whether a product by `profile` of operands whose shorter has
// `shorter_limbs` limbs is one this code can make: the primes still tell
// its coefficients' sums apart (bn_bound), and reconstructs() takes them.
bool profile_takes(const mpn_ctx_struct& context, const profile_entry_struct& profile, std::size_t shorter_limbs);

// FLINT's own measure of a transform's cost (mpn_ctx_best_profile): primes
// times depth times the points transformed, less for a truncated one.
double transform_cost(Limb primes, unsigned depth, Limb points);

// Each prime's run of residues for a transform of `depth`: its data, in
// whole cache lines and more.
Limb residue_stride(unsigned depth);

// An operand's coefficients modulo each of the shape's primes, into
// `buffer` (one run of `stride` per prime), by FLINT's fast cutting of all
// primes at once. Returns the points it filled, a whole number of blocks.
Limb cut(const mpn_ctx_struct& context, const Shape& wrap, double* buffer, Limb stride, const Limb* limbs,
         std::size_t size);

// Each prime's forward transform of an operand's residues (`points` of
// them filled), in place, to the whole length. The context's tables grow
// to the depth.
void transform_forward(mpn_ctx_struct& context, const Shape& wrap, double* residues, Limb stride, Limb points);

// An operand's residues cut and transformed, into `residues`.
void form_transform(mpn_ctx_struct& context, const Shape& wrap, double* residues, Limb stride, mpz_srcptr operand);

// What prime `prime`'s pointwise products are scaled by: the inverse of
// 2^depth and of the prime's cofactor in the product of `primes` primes,
// so that the inverse transform leaves each coefficient's residue times
// that cofactor's inverse, as the reconstruction takes it.
Limb pointwise_scale(const mpn_ctx_struct& context, Limb primes, Limb prime, unsigned depth);

// The coefficients of blocks [first_block, end_block) put together from
// their residues and added into `sum` at their places, `bits` apart: sum
// has room for each coefficient's crt length and the carry past it. For a
// shape whose profile reconstruction() takes.
void put_together(Limb* sum, mpn_ctx_struct& context, const Shape& shape, double* residues, Limb stride,
                  Limb first_block, Limb end_block);
