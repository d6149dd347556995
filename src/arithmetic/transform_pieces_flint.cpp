// The pieces of products on FLINT's transform, compiled for x86-64-v3 as
// their callers are: fft_small.h holds vector code for it.
#include "transform_pieces.hpp"

#include <algorithm>
#include <iterator>

#include <flint/nmod.h>

namespace {

__extension__ using Wide = unsigned __int128; // GCC's and clang's, on 64-bit targets

static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == sizeof(Limb), "FLINT's limbs are GMP's");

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
// hold that sum for PRIMES primes (FLINT's crt data), and the cofactors'
// limbs from M on are 0 (checked by reconstructs()): their products are
// left out.
template <Limb PRIMES, Limb N, Limb M>
void add_block(Limb* sum, const Limb* residues, const crt_data_struct& crt, Limb first, Limb bits)
{
    static_assert(M <= N, "a cofactor's limbs are a sum's at most");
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
            for (Limb k = 0; k < M; ++k)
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

} // namespace

// The smallest d with 2^d >= x.
unsigned ceiling_log2(Limb x)
{
    unsigned d = 0;
    while ((Limb{1} << d) < x)
        ++d;
    return d;
}

Limb coefficients(std::size_t limbs, Limb bits) { return (GMP_NUMB_BITS * limbs + bits - 1) / bits; }

// The reconstruction for `primes` primes, or null for a number this code
// does not take. The cofactors' lengths are those of FLINT's primes of
// about 50 bits: the product of all but one of them.
const Reconstruction* reconstruction(Limb primes)
{
    static constexpr Reconstruction forms[] = {{4, 3, add_block<4, 4, 3>},
                                               {4, 4, add_block<5, 4, 4>},
                                               {5, 4, add_block<6, 5, 4>},
                                               {6, 5, add_block<7, 6, 5>},
                                               {7, 6, add_block<8, 7, 6>}};
    constexpr Limb fewest = 4;
    return primes >= fewest && primes - fewest < std::size(forms) ? &forms[primes - fewest] : nullptr;
}

bool reconstructs(const mpn_ctx_struct& context, Limb primes)
{
    const Reconstruction* form = reconstruction(primes);
    if (form == nullptr || context.crts[primes - 1].coeff_len != form->limbs)
        return false;
    const Limb* cofactors = context.crts[primes - 1].data;
    for (Limb l = 0; l < primes; ++l)
        for (Limb k = form->cofactor_limbs; k < form->limbs; ++k)
            if (cofactors[l * form->limbs + k] != 0)
                return false;
    return true;
}

bool profile_takes(const mpn_ctx_struct& context, const profile_entry_struct& profile, std::size_t shorter_limbs)
{
    return shorter_limbs <= profile.bn_bound && reconstructs(context, profile.np);
}

// FLINT's own measure of a transform's cost (mpn_ctx_best_profile): primes
// times depth times the points transformed, less for a truncated one.
double transform_cost(Limb primes, unsigned depth, Limb points)
{
    const double ratio = static_cast<double>(points) / static_cast<double>(Limb{1} << depth);
    return (1 - 0.25 * ratio) * static_cast<double>(primes) * depth * static_cast<double>(points);
}

// An operand's coefficients modulo each prime, into `buffer` (one run of
// `stride` per prime), as FLINT's product cuts them: its fast reductions
// where whole 32-bit words stand behind a coefficient, its careful ones at
// the end. Returns the points it filled, a whole number of blocks.
Limb cut(const mpn_ctx_struct& context, const Shape& wrap, double* buffer, Limb stride, const Limb* limbs,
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
void transform_forward(mpn_ctx_struct& context, const Shape& wrap, double* residues, Limb stride, Limb points)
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
void form_transform(mpn_ctx_struct& context, const Shape& wrap, double* residues, Limb stride, mpz_srcptr operand)
{
    transform_forward(context, wrap, residues, stride,
                      cut(context, wrap, residues, stride, mpz_limbs_read(operand), mpz_size(operand)));
}

Whole whole_transform(const profile_entry_struct& profile, std::size_t a_limbs, std::size_t b_limbs)
{
    const Limb length = coefficients(a_limbs, profile.bits) + coefficients(b_limbs, profile.bits) - 1;
    const Limb points = n_round_up(length, BLK_SZ);
    const unsigned depth = std::max<unsigned>(LG_BLK_SZ, ceiling_log2(points));
    return Whole{Shape{&profile, depth, transform_cost(profile.np, depth, points)}, points};
}

Limb pointwise_scale(const mpn_ctx_struct& context, Limb primes, Limb prime, unsigned depth)
{
    const Limb cofactor = *crt_data_co_prime_red(context.crts + primes - 1, prime);
    Limb scale = 0;
    NMOD_RED2(scale, cofactor >> (GMP_NUMB_BITS - depth), cofactor << depth, context.ffts[prime].mod);
    return nmod_inv(scale, context.ffts[prime].mod);
}

void put_together(Limb* sum, mpn_ctx_struct& context, const Shape& shape, double* residues, Limb stride,
                  Limb first_block, Limb end_block)
{
    const Limb primes = shape.profile->np;
    const crt_data_struct& crt = context.crts[primes - 1];
    const Reconstruction& form = *reconstruction(primes);
    Limb block[BLK_SZ * MPN_CTX_NCRTS];
    for (Limb i = first_block; i < end_block; ++i) {
        _convert_block(block, context.ffts, residues, stride, primes, i);
        form.add(sum, block, crt, i * BLK_SZ, shape.profile->bits);
    }
}

// Each prime's run of residues: the transform's data for its depth, in
// whole cache lines and more.
Limb residue_stride(unsigned depth) { return n_round_up(sd_fft_ctx_data_size(depth), 128); }
