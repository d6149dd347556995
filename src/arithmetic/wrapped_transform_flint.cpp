// The wrapped product on FLINT's transform's own pieces (fft_small.h):
// its operands cut into coefficients and reduced modulo its primes as its
// products do, each prime's cyclic convolution of a power-of-two length,
// and the coefficients put back together from their residues here. This
// file alone is compiled for x86-64-v3, whose vector code the header holds.
#include "wrapped_transform.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include <flint/fft_small.h>

#include "big_integer.hpp"
#include "transform_pieces.hpp"

namespace {

// The cheapest wrap of at least `least_bits` that holds both operands, by
// a profile this code takes.
Shape cheapest_wrap(const mpn_ctx_struct& context, std::size_t least_bits, std::size_t a_limbs, std::size_t b_limbs)
{
    Shape best;
    const std::size_t shorter = std::min(a_limbs, b_limbs);
    for (Limb i = 0; i < context.profiles_size; ++i) {
        const profile_entry_struct& profile = context.profiles[i];
        if (!profile_takes(context, profile, shorter))
            continue;
        const Limb points = std::max({(least_bits + profile.bits - 1) / profile.bits,
                                      coefficients(a_limbs, profile.bits), coefficients(b_limbs, profile.bits)});
        const unsigned depth = std::max<unsigned>(LG_BLK_SZ, ceiling_log2(points));
        const double cost = transform_cost(profile.np, depth, Limb{1} << depth);
        if (best.profile == nullptr || cost < best.cost)
            best = Shape{&profile, depth, cost};
    }
    return best;
}

// What FLINT's whole product of these operands costs by the same measure.
double whole_product_cost(const mpn_ctx_struct& context, std::size_t a_limbs, std::size_t b_limbs)
{
    double best = -1;
    const std::size_t shorter = std::min(a_limbs, b_limbs);
    for (Limb i = 0; i < context.profiles_size; ++i) {
        const profile_entry_struct& profile = context.profiles[i];
        if (shorter > profile.bn_bound)
            continue;
        const double cost = whole_transform(profile, a_limbs, b_limbs).shape.cost;
        if (best < 0 || cost < best)
            best = cost;
    }
    return best;
}

// Each prime's cyclic convolution of a's residues with b's transformed
// ones, into a's: a's forward transforms, the pointwise products, and the
// inverse transform. The context's tables grow to the depth.
// cppcheck-suppress constParameter
void convolve(mpn_ctx_struct& context, const Shape& wrap, double* a, const double* b, Limb stride, Limb a_points)
{
    const Limb primes = wrap.profile->np;
    const Limb length = Limb{1} << wrap.depth;
    for (Limb l = 0; l < primes; ++l) {
        sd_fft_lctx_t transform;
        sd_fft_lctx_init(transform, context.ffts + l, wrap.depth);
        sd_fft_lctx_fft_trunc(transform, a + l * stride, wrap.depth, a_points, length);
        sd_fft_lctx_point_mul(transform, a + l * stride, b + l * stride,
                              pointwise_scale(context, primes, l, wrap.depth), wrap.depth);
        sd_fft_lctx_ifft_trunc(transform, a + l * stride, wrap.depth, length);
        sd_fft_lctx_clear(transform, context.ffts + l);
    }
}

// The wrap a product of these operands takes, or none (a null profile)
// where it is not cheaper than the whole product.
Shape chosen_wrap(const mpn_ctx_struct& context, std::size_t least_bits, std::size_t a_limbs, std::size_t b_limbs)
{
    const Shape wrap = cheapest_wrap(context, least_bits, a_limbs, b_limbs);
    if (a_limbs == 0 || b_limbs == 0 || wrap.profile == nullptr ||
        wrap.cost >= whole_product_cost(context, a_limbs, b_limbs))
        return Shape{};
    return wrap;
}

// The lowest block of coefficients that the product's bits from
// exact_from_bits on need. The blocks below it add up to less than
// 2^(exact_from_bits - 64): coefficient i stands at i * bits and is below
// 2^(64 * coefficient_limbs). Left out, they change a bit from
// exact_from_bits on only by a carry, which needs the 64 bits below
// exact_from_bits all ones in the sum without them (ones_below) at some
// step of its making: before the wrap is folded, or after an addition.
Limb first_needed_block(const Shape& wrap, Limb coefficient_limbs, std::size_t exact_from_bits)
{
    const Limb below = GMP_NUMB_BITS * (coefficient_limbs + 1);
    if (exact_from_bits <= below)
        return 0;
    return (exact_from_bits - below) / wrap.profile->bits / BLK_SZ;
}

// Whether the 64 bits of `sum` below bit `position` (at least 64) are all ones.
bool ones_below(const Limb* sum, std::size_t position)
{
    const std::size_t from = position - GMP_NUMB_BITS;
    const unsigned shift = from % GMP_NUMB_BITS;
    const Limb* limb = sum + from / GMP_NUMB_BITS;
    const Limb bits = shift == 0 ? limb[0] : (limb[0] >> shift) | (limb[1] << (GMP_NUMB_BITS - shift));
    return bits == ~Limb{0};
}

// sum = the product modulo 2^L - 1 (L of `limbs` limbs) from the
// coefficients' residues, but for the blocks below first_block; whether
// the 64 bits below exact_from_bits were all ones at some step.
bool wrapped_sum(Limb* sum, Limb limbs, Limb spill, mpn_ctx_struct& context, const Shape& wrap, double* residues,
                 Limb stride, Limb first_block, std::size_t exact_from_bits)
{
    std::fill_n(sum, limbs + spill, Limb{0});
    put_together(sum, context, wrap, residues, stride, first_block, (Limb{1} << wrap.depth) / BLK_SZ);
    const bool left_out = first_block > 0;
    bool ones = left_out && ones_below(sum, exact_from_bits);
    // 2^L is 1: what ran past the wrap is added at the bottom, and so is
    // the carry out of that.
    Limb carry = mpn_add(sum, sum, static_cast<mp_size_t>(limbs), sum + limbs, static_cast<mp_size_t>(spill));
    ones = ones || (left_out && ones_below(sum, exact_from_bits));
    while (carry != 0) {
        carry = mpn_add_1(sum, sum, static_cast<mp_size_t>(limbs), carry);
        ones = ones || (left_out && ones_below(sum, exact_from_bits));
    }
    return ones;
}

// The product of a by b at `wrap`, b's transform taken from `kept` where it
// is of that wrap, exact from exact_from_bits on.
std::size_t multiply_wrapped(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, mpn_ctx_struct& context, const Shape& wrap,
                             const TransformedFactor* kept, std::size_t exact_from_bits)
{
    const Limb primes = wrap.profile->np;
    const Limb stride = residue_stride(wrap.depth);
    // Every thread's context has the same primes and profiles, so a
    // transform another thread's formed serves this one.
    const bool b_kept = kept != nullptr && kept->residues != nullptr && kept->primes == primes &&
                        kept->bits == wrap.profile->bits && kept->depth == wrap.depth;
    const Limb runs = b_kept ? primes : 2 * primes;
    auto* a_residues = static_cast<double*>(mpn_ctx_fit_buffer(&context, runs * stride * sizeof(double)));
    const double* b_residues = b_kept ? kept->residues : a_residues + primes * stride;
    if (!b_kept)
        form_transform(context, wrap, a_residues + primes * stride, stride, b);
    const Limb a_points = cut(context, wrap, a_residues, stride, mpz_limbs_read(a), mpz_size(a));
    convolve(context, wrap, a_residues, b_residues, stride, a_points);
    const Limb limbs = (Limb{1} << wrap.depth) * wrap.profile->bits / GMP_NUMB_BITS;
    const Limb coefficient_limbs = context.crts[primes - 1].coeff_len;
    const Limb spill = coefficient_limbs + 2;
    BigInteger result;
    Limb* sum = mpz_limbs_write(result.get(), static_cast<mp_size_t>(limbs + spill));
    const Limb first_block = first_needed_block(wrap, coefficient_limbs, exact_from_bits);
    // Where a carry from the blocks left out may reach the bits asked for,
    // the sum is made again with all of them.
    if (wrapped_sum(sum, limbs, spill, context, wrap, a_residues, stride, first_block, exact_from_bits))
        wrapped_sum(sum, limbs, spill, context, wrap, a_residues, stride, 0, 0);
    mpz_limbs_finish(result.get(), static_cast<mp_size_t>(limbs));
    mpz_swap(product, result.get());
    return limbs * GMP_NUMB_BITS;
}

std::size_t wrapped_multiply_kept(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits,
                                  const TransformedFactor* kept, std::size_t exact_from_bits)
{
    mpn_ctx_struct& context = *get_default_mpn_ctx();
    const Shape wrap = chosen_wrap(context, least_bits, mpz_size(a), mpz_size(b));
    return wrap.profile == nullptr ? 0 : multiply_wrapped(product, a, b, context, wrap, kept, exact_from_bits);
}

} // namespace

std::size_t transform_wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits)
{
    return wrapped_multiply_kept(product, a, b, least_bits, nullptr, 0);
}

std::size_t transform_wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits,
                                       std::size_t exact_from_bits, const TransformedFactor& kept)
{
    return wrapped_multiply_kept(product, a, b, least_bits, &kept, exact_from_bits);
}

void transform_keep_factor(TransformedFactor& kept, std::size_t a_limbs, mpz_srcptr b, std::size_t least_bits)
{
    mpn_ctx_struct& context = *get_default_mpn_ctx();
    const Shape wrap = chosen_wrap(context, least_bits, a_limbs, mpz_size(b));
    if (wrap.profile == nullptr)
        return;
    const Limb stride = residue_stride(wrap.depth);
    auto* residues = static_cast<double*>(flint_aligned_alloc(4096, wrap.profile->np * stride * sizeof(double)));
    form_transform(context, wrap, residues, stride, b);
    kept = TransformedFactor{wrap.profile->np, wrap.profile->bits, wrap.depth, residues};
}
