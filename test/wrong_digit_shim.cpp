// Preloaded into the program by the internal-error test: GMP's mpn_mul_1
// with one wrong digit in the first chunk of digits it multiplies out, as a
// fault in the arithmetic would give, so that the program's own check of
// its digits has something to catch.
#include <atomic>

#include <dlfcn.h>
#include <gmp.h>

using MultiplyByLimb = mp_limb_t (*)(mp_ptr, mp_srcptr, mp_size_t, mp_limb_t);

// The name GMP's header gives mpn_mul_1, so that the program's calls land here.
extern "C" mp_limb_t __gmpn_mul_1(mp_ptr product, mp_srcptr x, mp_size_t size,
                                  mp_limb_t factor) // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    static const auto real = reinterpret_cast<MultiplyByLimb>(dlsym(RTLD_NEXT, "__gmpn_mul_1"));
    static std::atomic<bool> done{false};
    const mp_limb_t high = real(product, x, size, factor);
    // 10^19: a chunk of digits. Its last digit changes by one.
    if (factor == 10000000000000000000ULL && !done.exchange(true))
        return high ^ 1;
    return high;
}
