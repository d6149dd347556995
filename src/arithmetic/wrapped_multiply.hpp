#pragma once

#include <cstddef>
#include <memory>

#include <gmp.h>

#include "fast_multiply.hpp"

// A product modulo 2^L - 1, which the transform forms for less than the
// whole product: a cyclic convolution of 2^k coefficients of c bits each
// wraps the product's bits from L = 2^k * c on round onto its lowest ones.
// Where only a run of a product's bits is wanted, and all that wraps lands
// below that run, this is the cheaper product (doc/conversion.md).

// From this many limbs in the shorter operand on, a wrapped product by the
// transform is faster than GMP's whole one, below where the transform's
// whole product is (doc/performance.md).
constexpr std::size_t wrap_from_limbs = 150;

// product = |a| * |b| mod (2^L - 1) for an L of at least `least_bits`, and
// at least either operand's bits, formed on the calling thread alone, and
// returns L, a multiple of GMP_NUMB_BITS. The value is in [0, 2^L - 1]: 2^L - 1
// stands for 0 as well. Returns 0 and leaves `product` as it was where
// `multiplier` is not the transform, where the shorter operand is below
// wrap_from_limbs, and where the wrapped transform would cost no less than
// the transform's whole product. product may be a or b. The transform's
// scratch is kept or given back afterwards as multiply() does it.
std::size_t wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits, Multiplier multiplier,
                             Scratch scratch = Scratch::kept);

// A factor of many wrapped products, as a level of the conversion's tree
// multiplies every split by one power of 5: the first of those products
// forms the factor's transform and keeps it, and the later ones at the same
// wrap take it instead of forming their own, from any thread. A product at
// another wrap forms its own as above. The factor's value must outlive this,
// and the kept transform's memory is held until this is destroyed.
class WrappedFactor {
public:
    explicit WrappedFactor(mpz_srcptr value);
    ~WrappedFactor();
    WrappedFactor(const WrappedFactor&) = delete;
    WrappedFactor& operator=(const WrappedFactor&) = delete;

    [[nodiscard]] mpz_srcptr value() const { return value_; }

    struct Kept; // the transform and its lock, where this build has one

private:
    friend std::size_t wrapped_multiply(mpz_ptr product, mpz_srcptr a, WrappedFactor& b, std::size_t least_bits,
                                        std::size_t exact_from_bits, Multiplier multiplier, Scratch scratch);
    mpz_srcptr value_;
    std::unique_ptr<Kept> kept_;
};

// wrapped_multiply(product, a, b.value(), ...) above, with b's transform
// kept for the products after it and taken from the one before, for a
// caller that keeps only the product's bits from exact_from_bits on: those
// are as above, and the ones below may be less (the carry they send up is
// kept; the coefficients that only they hold are not put together).
std::size_t wrapped_multiply(mpz_ptr product, mpz_srcptr a, WrappedFactor& b, std::size_t least_bits,
                             std::size_t exact_from_bits, Multiplier multiplier, Scratch scratch = Scratch::kept);
