// Products in base 10^19 on FLINT's transform, compiled for x86-64-v3 as
// fft_small.h's vector code needs. No template or inline function shared
// with the rest of the program is used here (decimal_base.hpp's division
// is of internal linkage): its copy for this CPU level could be the one
// that the linker keeps for all.
#include "decimal_transform.hpp"

#include <flint/fft_small.h>
#include <flint/nmod.h>

#include "decimal_base.hpp"
#include "transform_pieces.hpp"

namespace {

__extension__ using Wide = unsigned __int128; // GCC's and clang's, on 64-bit targets

constexpr Limb crt_limbs = 3; // the three primes' product has about 150 bits

// value >= m, for numbers of crt_limbs limbs.
inline bool at_least(const Limb* value, const Limb* m)
{
    for (Limb k = crt_limbs; k-- > 0;)
        if (value[k] != m[k])
            return value[k] > m[k];
    return true;
}

inline void subtract(Limb* value, const Limb* m)
{
    Limb borrow = 0;
    for (Limb k = 0; k < crt_limbs; ++k) {
        const Wide difference = static_cast<Wide>(value[k]) - m[k] - borrow;
        value[k] = static_cast<Limb>(difference);
        borrow = static_cast<Limb>(difference >> 64) & 1;
    }
}

const crt_data_struct& three_primes(const mpn_ctx_struct& context)
{
    return context.crts[decimal_transform_primes - 1];
}

Limb round_up_to_block(Limb x) { return (x + BLK_SZ - 1) / BLK_SZ * BLK_SZ; }

} // namespace

DecimalTransform decimal_transform(std::size_t a_limbs, std::size_t b_limbs)
{
    DecimalTransform shape;
    shape.points = round_up_to_block(a_limbs + b_limbs - 1);
    shape.depth = ceiling_log2(shape.points);
    if (shape.depth < LG_BLK_SZ)
        shape.depth = LG_BLK_SZ;
    shape.stride = residue_stride(shape.depth);
    shape.block = BLK_SZ;
    return shape;
}

std::size_t decimal_transform_most_limbs()
{
    const crt_data_struct& crt = three_primes(*get_default_mpn_ctx());
    // The cofactors (the product of two primes each) must fit in two
    // limbs, as put_together takes them.
    if (crt.coeff_len != crt_limbs)
        return 0;
    for (Limb l = 0; l < decimal_transform_primes; ++l)
        if (crt.data[l * crt_limbs + 2] != 0)
            return 0;
    // product / (10^19 - 1)^2: a coefficient is a sum of at most the shorter
    // operand's limbs of such products.
    const Wide square = static_cast<Wide>(decimal_limb_base - 1) * (decimal_limb_base - 1);
    const Limb divisor[2] = {static_cast<Limb>(square), static_cast<Limb>(square >> 64)};
    Limb quotient[2] = {};
    Limb remainder[2] = {};
    mpn_tdiv_qr(quotient, remainder, 0, crt.data + decimal_transform_primes * crt_limbs, crt_limbs, divisor, 2);
    return quotient[1] != 0 ? ~std::size_t{0} : quotient[0];
}

double* decimal_transform_buffer(std::size_t doubles)
{
    return static_cast<double*>(flint_aligned_alloc(4096, doubles * sizeof(double)));
}

void decimal_transform_release(double* buffer) { flint_aligned_free(buffer); }

void decimal_transform_forward(double* run, const DecimalTransform& shape, unsigned prime, const std::uint64_t* limbs,
                               std::size_t size)
{
    mpn_ctx_struct& context = *get_default_mpn_ctx();
    const sd_fft_ctx_struct& fft = context.ffts[prime];
    const Limb filled = round_up_to_block(size);
    const auto half = static_cast<Limb>(fft.mod.n / 2);
    for (Limb i = 0; i < filled; i += BLK_SZ) {
        double* to = sd_fft_ctx_blk_index(run, i / BLK_SZ);
        for (Limb j = 0; j < BLK_SZ; ++j) {
            Limb residue = 0;
            if (i + j < size)
                NMOD_RED(residue, limbs[i + j], fft.mod);
            // Residues of either sign, within half the prime: what FLINT's
            // own cutting hands its transform.
            to[j] = residue > half ? -static_cast<double>(fft.mod.n - residue) : static_cast<double>(residue);
        }
    }
    sd_fft_lctx_t transform;
    sd_fft_lctx_init(transform, context.ffts + prime, shape.depth);
    sd_fft_lctx_fft_trunc(transform, run, shape.depth, filled, shape.points);
    sd_fft_lctx_clear(transform, context.ffts + prime);
}

void decimal_transform_back(double* a_run, const double* b_run, const DecimalTransform& shape, unsigned prime)
{
    mpn_ctx_struct& context = *get_default_mpn_ctx();
    const sd_fft_ctx_struct& fft = context.ffts[prime];
    const Limb scale = pointwise_scale(context, decimal_transform_primes, prime, shape.depth);
    const vec8d m = vec8d_set_d(vec1d_reduce_0n_to_pmhn(static_cast<double>(scale), fft.p));
    const vec8d p = vec8d_set_d(fft.p);
    const vec8d p_inverse = vec8d_set_d(fft.pinv);
    // Only the points kept: FLINT's own pointwise product runs over the
    // whole length, whose pages past them would be touched for nothing.
    for (Limb i = 0; i < shape.points; i += BLK_SZ) {
        double* a = sd_fft_ctx_blk_index(a_run, i / BLK_SZ);
        const double* b = b_run == nullptr ? a : b_run + sd_fft_ctx_blk_offset(i / BLK_SZ);
        for (Limb j = 0; j < BLK_SZ; j += 8) {
            vec8d x = vec8d_load(a + j);
            x = vec8d_mulmod(x, m, p, p_inverse);
            x = vec8d_mulmod(x, vec8d_load(b + j), p, p_inverse);
            vec8d_store(a + j, x);
        }
    }
    sd_fft_lctx_t transform;
    sd_fft_lctx_init(transform, context.ffts + prime, shape.depth);
    sd_fft_lctx_ifft_trunc(transform, a_run, shape.depth, shape.points);
    sd_fft_lctx_clear(transform, context.ffts + prime);
}

DecimalCarry decimal_transform_put_together(std::uint64_t* digits, const double* residues,
                                            const DecimalTransform& shape, std::size_t first, std::size_t end)
{
    mpn_ctx_struct& context = *get_default_mpn_ctx();
    const crt_data_struct& crt = three_primes(context);
    const Limb* product_of_primes = crt.data + decimal_transform_primes * crt_limbs;
    Limb block[BLK_SZ * decimal_transform_primes];
    DecimalCarry carry;
    auto* runs = const_cast<double*>(residues); // NOLINT: FLINT's signature, which only reads them
    for (Limb i = first; i < end; i += BLK_SZ) {
        _convert_block(block, context.ffts, runs, shape.stride, decimal_transform_primes, i / BLK_SZ);
        const Limb count = end - i < BLK_SZ ? end - i : BLK_SZ;
        for (Limb j = 0; j < count; ++j) {
            // The coefficient: the sum of each residue times its prime's
            // cofactor, less the primes' product while it is no less.
            Wide low = 0;
            Wide high = 0;
            for (Limb l = 0; l < decimal_transform_primes; ++l) {
                const Limb residue = block[l * BLK_SZ + j];
                low += static_cast<Wide>(crt.data[l * crt_limbs]) * residue;
                high += static_cast<Wide>(crt.data[l * crt_limbs + 1]) * residue;
            }
            high += low >> 64;
            Limb value[crt_limbs] = {static_cast<Limb>(low), static_cast<Limb>(high), static_cast<Limb>(high >> 64)};
            while (at_least(value, product_of_primes))
                subtract(value, product_of_primes);
            // With the carry from below, then one digit kept and the rest carried.
            Wide sum = static_cast<Wide>(value[0]) + carry.low;
            value[0] = static_cast<Limb>(sum);
            sum = (sum >> 64) + value[1] + carry.high;
            value[1] = static_cast<Limb>(sum);
            value[2] += static_cast<Limb>(sum >> 64);
            const DecimalDivided top = divide_by_decimal_base(value[2], value[1]);
            const DecimalDivided bottom = divide_by_decimal_base(top.remainder, value[0]);
            digits[i + j] = bottom.remainder;
            carry = {bottom.quotient, top.quotient};
        }
    }
    return carry;
}
