// Linked into a second build of the program (factorial_spoiled_wrap) in
// front of the transform's wrapped product by a kept factor, by the
// linker's --wrap: the first such product gets one bit wrong in the run of
// bits the caller keeps, as a fault in our own reconstruction would. The
// splits of the conversion's tree are its callers, each by its level's
// power of 5. FLINT is linked into the program statically, so no preloaded
// library can reach this product; the linker can.
#include <atomic>
#include <cstddef>

#include <gmp.h>

#include "wrapped_transform.hpp"

// The names the linker gives the real product and this one (the product's
// mangled name behind __real_ and __wrap_); test/CMakeLists.txt names it too.
using WrappedProduct = std::size_t(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits,
                                   std::size_t exact_from_bits, const TransformedFactor& kept);
WrappedProduct
    real_wrapped_multiply __asm__("__real__Z26transform_wrapped_multiplyP12__mpz_structPKS_S2_mmRK17TransformedFactor");
WrappedProduct spoiled_wrapped_multiply __asm__(
    "__wrap__Z26transform_wrapped_multiplyP12__mpz_structPKS_S2_mmRK17TransformedFactor");

std::size_t spoiled_wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits,
                                     std::size_t exact_from_bits, const TransformedFactor& kept)
{
    static std::atomic<bool> done{false};
    const std::size_t wrap = real_wrapped_multiply(product, a, b, least_bits, exact_from_bits, kept);
    // The top bit but one that a split keeps: a quarter of its fraction.
    if (wrap != 0 && !done.exchange(true))
        mpz_combit(product, static_cast<mp_bitcnt_t>(least_bits - 2));
    return wrap;
}
