// Preloaded into the program by the internal-error tests: GMP's mpn_mul_1
// gets one result wrong, as a fault in the arithmetic would, so that the
// program's own checks have something to catch. WRONG_AT says where:
// "digits", the first chunk of digits the conversion multiplies out (its
// last digit changes by one); "product", the first run of factors the
// product of n! multiplies (its low limb changes by 2, and stays odd).
// GMP's own calls of mpn_mul_1 may land here too, from another thread and
// first (5^k's powers are formed beside the product): a run of the
// product starts from 1, and its factors are odd and no multiple of 5.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <gmp.h>

namespace {

using MultiplyByLimb = mp_limb_t (*)(mp_ptr, mp_srcptr, mp_size_t, mp_limb_t);

// 10^19: the conversion multiplies by nothing else; the product, by primes.
constexpr mp_limb_t chunk_scale = 10000000000000000000ULL;

bool wrong_at(const char* where)
{
    const char* chosen = std::getenv("WRONG_AT");
    return chosen != nullptr && std::strcmp(chosen, where) == 0;
}

} // namespace

// The name GMP's header gives mpn_mul_1, so that the program's calls land here.
extern "C" mp_limb_t __gmpn_mul_1(mp_ptr product, mp_srcptr x, mp_size_t size,
                                  mp_limb_t factor) // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    static const auto real = reinterpret_cast<MultiplyByLimb>(dlsym(RTLD_NEXT, "__gmpn_mul_1"));
    static const bool digits = wrong_at("digits");
    static const bool products = wrong_at("product");
    static std::atomic<bool> done{false};
    const bool in_digits = factor == chunk_scale;
    // Before the call: the product may be formed in place of x.
    const bool in_product = size == 1 && x[0] == 1 && factor % 2 == 1 && factor % 5 != 0;
    const mp_limb_t high = real(product, x, size, factor);
    if (((in_digits && digits) || (in_product && products)) && !done.exchange(true)) {
        if (in_digits)
            return high ^ 1;
        product[0] ^= 2;
    }
    return high;
}
