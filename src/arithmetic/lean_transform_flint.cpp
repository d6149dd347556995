// The whole product in less scratch, on the transform's pieces
// (transform_pieces.hpp). Compiled for x86-64-v3, as they are.
#include "lean_transform.hpp"

#include <algorithm>
#include <utility>

#include "big_integer.hpp"
#include "transform_pieces.hpp"

// FLINT's cutting of an operand for one prime alone (fft_small/mpn_mul.c),
// which its header leaves out: slower than the cutting for all primes at
// once, but into one run instead of one per prime.
extern "C" void slow_mpn_to_fft(sd_fft_lctx_t Q, double* z, ulong ztrunc, const ulong* a, ulong an, ulong bits,
                                const double* two_pow);

namespace {

// The cheapest whole transform by FLINT's own measure, as its product
// chooses on one thread, among the profiles that put_together takes.
Whole cheapest_whole(const mpn_ctx_struct& context, std::size_t a_limbs, std::size_t b_limbs)
{
    Whole best;
    const std::size_t shorter = std::min(a_limbs, b_limbs);
    for (Limb i = 0; i < context.profiles_size; ++i) {
        if (!profile_takes(context, context.profiles[i], shorter))
            continue;
        const Whole whole = whole_transform(context.profiles[i], a_limbs, b_limbs);
        if (best.shape.profile == nullptr || whole.shape.cost < best.shape.cost)
            best = whole;
    }
    return best;
}

// Each prime's product of a's residues (cut, `a_points` filled) by b's,
// into a's: b cut for that prime alone into `spare`, both transformed to
// the whole's points, multiplied, and transformed back; a square takes no
// spare. The context's tables grow to the depth.
// cppcheck-suppress constParameter
void multiply_primes(mpn_ctx_struct& context, const Whole& whole, double* a, Limb a_points, double* spare, mpz_srcptr b,
                     bool square, Limb stride)
{
    const Shape& shape = whole.shape;
    const Limb primes = shape.profile->np;
    const Limb b_points = n_round_up(coefficients(mpz_size(b), shape.profile->bits), BLK_SZ);
    for (Limb l = 0; l < primes; ++l) {
        sd_fft_lctx_t transform;
        sd_fft_lctx_init(transform, context.ffts + l, shape.depth);
        double* mine = a + l * stride;
        sd_fft_lctx_fft_trunc(transform, mine, shape.depth, a_points, whole.points);
        const Limb scale = pointwise_scale(context, primes, l, shape.depth);
        if (square) {
            sd_fft_lctx_point_sqr(transform, mine, scale, shape.depth);
        } else {
            slow_mpn_to_fft(transform, spare, b_points, mpz_limbs_read(b), mpz_size(b), shape.profile->bits,
                            context.slow_two_pow_tab[l]);
            sd_fft_lctx_fft_trunc(transform, spare, shape.depth, b_points, whole.points);
            sd_fft_lctx_point_mul(transform, mine, spare, scale, shape.depth);
        }
        sd_fft_lctx_ifft_trunc(transform, mine, shape.depth, whole.points);
        sd_fft_lctx_clear(transform, context.ffts + l);
    }
}

} // namespace

bool transform_lean_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b)
{
    const bool square = a == b;
    const int sign = mpz_sgn(a) * mpz_sgn(b);
    // The longer operand is cut for all primes at once; the shorter, cut
    // once per prime by the slower cutting, costs the less so.
    if (mpz_size(a) < mpz_size(b))
        std::swap(a, b);
    mpn_ctx_struct& context = *get_default_mpn_ctx();
    const Whole whole = cheapest_whole(context, mpz_size(a), mpz_size(b));
    if (whole.shape.profile == nullptr || mpz_size(b) == 0)
        return false;
    const Limb primes = whole.shape.profile->np;
    const Limb stride = residue_stride(whole.shape.depth);
    const Limb runs = square ? primes : primes + 1;
    auto* residues = static_cast<double*>(mpn_ctx_fit_buffer(&context, runs * stride * sizeof(double)));
    const Limb a_points = cut(context, whole.shape, residues, stride, mpz_limbs_read(a), mpz_size(a));
    multiply_primes(context, whole, residues, a_points, residues + primes * stride, b, square, stride);
    // Every coefficient at its place: the last ones, past the product's
    // length, are 0, but each is added with its crt length and a carry.
    const Limb coefficient_limbs = context.crts[primes - 1].coeff_len;
    const Limb limbs =
        (whole.points * whole.shape.profile->bits + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS + coefficient_limbs + 2;
    const Limb product_limbs = mpz_size(a) + mpz_size(b);
    BigInteger result;
    Limb* sum = mpz_limbs_write(result.get(), static_cast<mp_size_t>(limbs));
    std::fill_n(sum, limbs, Limb{0});
    put_together(sum, context, whole.shape, residues, stride, 0, whole.points / BLK_SZ);
    const auto size = static_cast<mp_size_t>(std::min(limbs, product_limbs)); // the limbs above are 0
    mpz_limbs_finish(result.get(), sign < 0 ? -size : size);
    mpz_swap(product, result.get());
    return true;
}
