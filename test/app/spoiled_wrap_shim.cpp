// Linked into a second build of the program (factorial_spoiled_wrap) in
// front of the transform's wrapped product, by the linker's --wrap: the
// first wrapped product of a split in the conversion gets one bit wrong in
// the run of bits the split keeps, as a fault in our own reconstruction
// would. FLINT is linked into the program statically, so no preloaded
// library can reach this product; the linker can.
//
// A split multiplies the low part's bits by 5^h, its second operand, and
// keeps the bits below least_bits; Newton's residual, the one other caller,
// multiplies by a reciprocal. 5^27 divides the one and, but for a chance of
// 5^-27, not the other.
#include <atomic>
#include <cstddef>

#include <gmp.h>

namespace {

constexpr unsigned long five_to_27 = 7450580596923828125UL;

} // namespace

// The names the linker gives the real product and this one (the product's
// mangled name behind __real_ and __wrap_); test/CMakeLists.txt names it too.
std::size_t
real_wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b,
                      std::size_t least_bits) __asm__("__real__Z26transform_wrapped_multiplyP12__mpz_structPKS_S2_m");
std::size_t spoiled_wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits) __asm__(
    "__wrap__Z26transform_wrapped_multiplyP12__mpz_structPKS_S2_m");

std::size_t spoiled_wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits)
{
    static std::atomic<bool> done{false};
    const bool split = mpz_divisible_ui_p(b, five_to_27) != 0;
    const std::size_t wrap = real_wrapped_multiply(product, a, b, least_bits);
    // The top bit but one the split keeps: a quarter of its fraction.
    if (wrap != 0 && split && !done.exchange(true))
        mpz_combit(product, static_cast<mp_bitcnt_t>(least_bits - 2));
    return wrap;
}
