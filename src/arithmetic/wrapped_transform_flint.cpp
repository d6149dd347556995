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
#include <flint/nmod.h>

#include "big_integer.hpp"

namespace {

using Limb = std::uint64_t;
__extension__ using Wide = unsigned __int128; // GCC's and clang's, on 64-bit targets

static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == sizeof(Limb), "FLINT's limbs are GMP's");

// The smallest d with 2^d >= x.
unsigned ceiling_log2(Limb x)
{
    unsigned d = 0;
    while ((Limb{1} << d) < x)
        ++d;
    return d;
}

Limb coefficients(std::size_t limbs, Limb bits) { return (GMP_NUMB_BITS * limbs + bits - 1) / bits; }

// value = value mod m for value < PRIMES * m, m's top limb not 0: a
// quotient from the top limbs, at most the true one, then m taken off
// while it fits (at most twice).
template <unsigned N> void reduce(Limb* value, const Limb* m)
{
    const Limb quotient = value[N - 1] / (m[N - 1] + 1);
    Limb product_carry = 0;
    Limb borrow = 0;
#pragma GCC unroll 8
    for (Limb k = 0; k < N; ++k) {
        const Wide product = static_cast<Wide>(m[k]) * quotient + product_carry;
        product_carry = static_cast<Limb>(product >> GMP_NUMB_BITS);
        const Wide difference = static_cast<Wide>(value[k]) - static_cast<Limb>(product) - borrow;
        value[k] = static_cast<Limb>(difference);
        borrow = static_cast<Limb>(difference >> GMP_NUMB_BITS) & 1;
    }
    for (;;) {
        for (Limb k = N; k-- > 0;) {
            if (value[k] != m[k]) {
                if (value[k] < m[k])
                    return;
                break;
            }
        }
        borrow = 0;
#pragma GCC unroll 8
        for (Limb k = 0; k < N; ++k) {
            const Wide difference = static_cast<Wide>(value[k]) - m[k] - borrow;
            value[k] = static_cast<Limb>(difference);
            borrow = static_cast<Limb>(difference >> GMP_NUMB_BITS) & 1;
        }
    }
}

// sum += value * 2^position, value of N limbs; sum has room for the carry.
template <unsigned N> void add_at(Limb* sum, Limb* value, Limb position)
{
    Limb* to = sum + position / GMP_NUMB_BITS;
    const unsigned shift = position % GMP_NUMB_BITS;
    value[N] = 0;
    if (shift != 0) {
        value[N] = value[N - 1] >> (GMP_NUMB_BITS - shift);
#pragma GCC unroll 8
        for (Limb k = N - 1; k > 0; --k)
            value[k] = (value[k] << shift) | (value[k - 1] >> (GMP_NUMB_BITS - shift));
        value[0] <<= shift;
    }
    Wide carry = 0;
#pragma GCC unroll 8
    for (Limb k = 0; k <= N; ++k) {
        carry += static_cast<Wide>(to[k]) + value[k];
        to[k] = static_cast<Limb>(carry);
        carry >>= GMP_NUMB_BITS;
    }
    for (Limb* limb = to + N + 1; carry != 0; ++limb) {
        carry += *limb;
        *limb = static_cast<Limb>(carry);
        carry >>= GMP_NUMB_BITS;
    }
}

// The block of coefficients from `first` on, put together from their
// residues `residues` (BLK_SZ per prime) and added into `sum` at their
// places, `bits` apart: each coefficient is the sum over the primes of
// residue times cofactor, less a multiple of the primes' product. N limbs
// hold that sum for PRIMES primes (FLINT's crt data).
template <Limb PRIMES, Limb N>
void add_block(Limb* sum, const Limb* residues, const crt_data_struct& crt, Limb first, Limb bits)
{
    const Limb* product_of_primes = crt.data + PRIMES * N;
    for (Limb j = 0; j < BLK_SZ; ++j) {
        // Each limb's column summed on its own, with no carries between
        // them: PRIMES terms below 2^114 each fit in 128 bits.
        Wide columns[N] = {};
#pragma GCC unroll 8
        for (Limb l = 0; l < PRIMES; ++l) {
            const Limb* cofactor = crt.data + l * N;
            const Limb residue = residues[l * BLK_SZ + j];
#pragma GCC unroll 8
            for (Limb k = 0; k < N; ++k)
                columns[k] += static_cast<Wide>(cofactor[k]) * residue;
        }
        Limb value[N + 1];
        Wide carry = 0;
#pragma GCC unroll 8
        for (Limb k = 0; k < N; ++k) {
            carry += columns[k];
            value[k] = static_cast<Limb>(carry);
            carry >>= GMP_NUMB_BITS;
        }
        reduce<N>(value, product_of_primes);
        add_at<N>(sum, value, (first + j) * bits);
    }
}

// How the coefficients are put together for a number of primes: the limbs
// that hold a coefficient's sum (FLINT's crt data must be of that length),
// and the block that does it.
struct Reconstruction {
    Limb limbs;
    void (*add)(Limb* sum, const Limb* residues, const crt_data_struct& crt, Limb first, Limb bits);
};

// The reconstruction for `primes` primes, or null for a number this code
// does not take.
const Reconstruction* reconstruction(Limb primes)
{
    static constexpr Reconstruction forms[] = {
        {4, add_block<4, 4>}, {4, add_block<5, 4>}, {5, add_block<6, 5>}, {6, add_block<7, 6>}, {7, add_block<8, 7>}};
    constexpr Limb fewest = 4;
    return primes >= fewest && primes - fewest < std::size(forms) ? &forms[primes - fewest] : nullptr;
}

// A wrapped transform: one of FLINT's profiles (its number of primes and
// bits per coefficient) and the depth of its cyclic length.
struct Wrap {
    const profile_entry_struct* profile = nullptr;
    unsigned depth = 0;
    double cost = 0;
};

// FLINT's own measure of a transform's cost (mpn_ctx_best_profile): primes
// times depth times the points transformed, less for a truncated one.
double transform_cost(Limb primes, unsigned depth, Limb points)
{
    const double ratio = static_cast<double>(points) / static_cast<double>(Limb{1} << depth);
    return (1 - 0.25 * ratio) * static_cast<double>(primes) * depth * static_cast<double>(points);
}

// The cheapest wrap of at least `least_bits` that holds both operands,
// whose coefficients' sums the primes still tell apart (bn_bound), and
// whose crt data are of the length its reconstruction takes.
Wrap cheapest_wrap(const mpn_ctx_struct& context, std::size_t least_bits, std::size_t a_limbs, std::size_t b_limbs)
{
    Wrap best;
    const std::size_t shorter = std::min(a_limbs, b_limbs);
    for (Limb i = 0; i < context.profiles_size; ++i) {
        const profile_entry_struct& profile = context.profiles[i];
        const Reconstruction* form = reconstruction(profile.np);
        if (shorter > profile.bn_bound || form == nullptr || context.crts[profile.np - 1].coeff_len != form->limbs)
            continue;
        const Limb points = std::max({(least_bits + profile.bits - 1) / profile.bits,
                                      coefficients(a_limbs, profile.bits), coefficients(b_limbs, profile.bits)});
        const unsigned depth = std::max<unsigned>(LG_BLK_SZ, ceiling_log2(points));
        const double cost = transform_cost(profile.np, depth, Limb{1} << depth);
        if (best.profile == nullptr || cost < best.cost)
            best = Wrap{&profile, depth, cost};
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
        const Limb length = coefficients(a_limbs, profile.bits) + coefficients(b_limbs, profile.bits) - 1;
        const Limb points = n_round_up(length, BLK_SZ);
        const double cost = transform_cost(profile.np, std::max<unsigned>(LG_BLK_SZ, ceiling_log2(points)), points);
        if (best < 0 || cost < best)
            best = cost;
    }
    return best;
}

// An operand's coefficients modulo each prime, into `buffer` (one run of
// `stride` per prime), as FLINT's product cuts them: its fast reductions
// where whole 32-bit words stand behind a coefficient, its careful ones at
// the end. Returns the points it filled, a whole number of blocks.
Limb cut(const mpn_ctx_struct& context, const Wrap& wrap, double* buffer, Limb stride, const Limb* limbs,
         std::size_t size)
{
    const Limb bits = wrap.profile->bits;
    const Limb points = n_round_up(coefficients(size, bits), BLK_SZ);
    const Limb rounding = bits % 8 == 0 ? 4 : bits % 4 == 0 ? 8 : 16;
    const Limb easy_end = std::min(points, (GMP_NUMB_BITS * size - 33) / bits) & (0 - rounding);
    const Limb hard_end = std::min(points, coefficients(size, bits));
    const vec4d* powers_of_two = context.vec_two_pow_tab[(wrap.profile->np + VEC_SZ - 1) / VEC_SZ - 1];
    auto* primes = const_cast<sd_fft_ctx_struct*>(context.ffts); // NOLINT: FLINT's signature, which only reads them
    wrap.profile->to_ffts(primes, buffer, stride, limbs, size, points, powers_of_two, 0, easy_end, easy_end, hard_end);
    return points;
}

// Each prime's forward transform of an operand's residues (`points` of
// them filled), in place. The context's tables grow to the depth.
// cppcheck-suppress constParameter
void transform_forward(mpn_ctx_struct& context, const Wrap& wrap, double* residues, Limb stride, Limb points)
{
    const Limb length = Limb{1} << wrap.depth;
    for (Limb l = 0; l < wrap.profile->np; ++l) {
        sd_fft_lctx_t transform;
        sd_fft_lctx_init(transform, context.ffts + l, wrap.depth);
        sd_fft_lctx_fft_trunc(transform, residues + l * stride, wrap.depth, points, length);
        sd_fft_lctx_clear(transform, context.ffts + l);
    }
}

// An operand's residues cut and transformed, into `residues`.
void form_transform(mpn_ctx_struct& context, const Wrap& wrap, double* residues, Limb stride, mpz_srcptr operand)
{
    transform_forward(context, wrap, residues, stride,
                      cut(context, wrap, residues, stride, mpz_limbs_read(operand), mpz_size(operand)));
}

// Each prime's cyclic convolution of a's residues with b's transformed
// ones, into a's: a's forward transforms, the pointwise products scaled by
// the inverse of 2^depth and of the prime's cofactor in the product of the
// primes, and the inverse transform, which leaves each coefficient's
// residue times the cofactor's inverse.
void convolve(mpn_ctx_struct& context, const Wrap& wrap, double* a, const double* b, Limb stride, Limb a_points)
{
    const Limb primes = wrap.profile->np;
    const Limb length = Limb{1} << wrap.depth;
    for (Limb l = 0; l < primes; ++l) {
        sd_fft_lctx_t transform;
        sd_fft_lctx_init(transform, context.ffts + l, wrap.depth);
        sd_fft_lctx_fft_trunc(transform, a + l * stride, wrap.depth, a_points, length);
        const Limb cofactor = *crt_data_co_prime_red(context.crts + primes - 1, l);
        Limb scale = 0;
        NMOD_RED2(scale, cofactor >> (GMP_NUMB_BITS - wrap.depth), cofactor << wrap.depth, context.ffts[l].mod);
        scale = nmod_inv(scale, context.ffts[l].mod);
        sd_fft_lctx_point_mul(transform, a + l * stride, b + l * stride, scale, wrap.depth);
        sd_fft_lctx_ifft_trunc(transform, a + l * stride, wrap.depth, length);
        sd_fft_lctx_clear(transform, context.ffts + l);
    }
}

// Every coefficient of the convolution put together and added into `sum`
// (length * bits / 64 limbs and crt's length + 2 more for what runs past),
// for a wrap that cheapest_wrap chose.
// Blocks from `first_block` on only: the sum then lacks the lower ones.
void put_together(Limb* sum, mpn_ctx_struct& context, const Wrap& wrap, double* residues, Limb stride, Limb first_block)
{
    const Limb primes = wrap.profile->np;
    const crt_data_struct& crt = context.crts[primes - 1];
    const Reconstruction& form = *reconstruction(primes);
    Limb block[BLK_SZ * MPN_CTX_NCRTS];
    for (Limb i = first_block; i < (Limb{1} << wrap.depth) / BLK_SZ; ++i) {
        _convert_block(block, context.ffts, residues, stride, primes, i);
        form.add(sum, block, crt, i * BLK_SZ, wrap.profile->bits);
    }
}

// The wrap a product of these operands takes, or none (a null profile)
// where it is not cheaper than the whole product.
Wrap chosen_wrap(const mpn_ctx_struct& context, std::size_t least_bits, std::size_t a_limbs, std::size_t b_limbs)
{
    const Wrap wrap = cheapest_wrap(context, least_bits, a_limbs, b_limbs);
    if (a_limbs == 0 || b_limbs == 0 || wrap.profile == nullptr ||
        wrap.cost >= whole_product_cost(context, a_limbs, b_limbs))
        return Wrap{};
    return wrap;
}

// Each prime's run of residues: the transform's data for its depth, in
// whole cache lines and more.
Limb residue_stride(const Wrap& wrap) { return n_round_up(sd_fft_ctx_data_size(wrap.depth), 128); }

// The lowest block of coefficients that the product's bits from
// exact_from_bits on need. The blocks below it add up to less than
// 2^(exact_from_bits - 64): coefficient i stands at i * bits and is below
// 2^(64 * coefficient_limbs). Left out, they change a bit from
// exact_from_bits on only by a carry, which needs the 64 bits below
// exact_from_bits all ones in the sum without them (ones_below) at some
// step of its making: before the wrap is folded, or after an addition.
Limb first_needed_block(const Wrap& wrap, Limb coefficient_limbs, std::size_t exact_from_bits)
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
bool wrapped_sum(Limb* sum, Limb limbs, Limb spill, mpn_ctx_struct& context, const Wrap& wrap, double* residues,
                 Limb stride, Limb first_block, std::size_t exact_from_bits)
{
    std::fill_n(sum, limbs + spill, Limb{0});
    put_together(sum, context, wrap, residues, stride, first_block);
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
std::size_t multiply_wrapped(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, mpn_ctx_struct& context, const Wrap& wrap,
                             const TransformedFactor* kept, std::size_t exact_from_bits)
{
    const Limb primes = wrap.profile->np;
    const Limb stride = residue_stride(wrap);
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
    const Wrap wrap = chosen_wrap(context, least_bits, mpz_size(a), mpz_size(b));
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
    const Wrap wrap = chosen_wrap(context, least_bits, a_limbs, mpz_size(b));
    if (wrap.profile == nullptr)
        return;
    const Limb stride = residue_stride(wrap);
    auto* residues = static_cast<double*>(flint_aligned_alloc(4096, wrap.profile->np * stride * sizeof(double)));
    form_transform(context, wrap, residues, stride, b);
    kept = TransformedFactor{wrap.profile->np, wrap.profile->bits, wrap.depth, residues};
}
