#include "reciprocal.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "big_integer.hpp"
#include "parallel_multiply.hpp"
#include "wrapped_multiply.hpp"

namespace {

// Bits an iteration's result falls short of twice its input's: they keep
// the error from growing (doc/conversion.md).
constexpr std::size_t newton_guard = 16;

// Extra bits of the last iteration, dropped at the end: the result is then
// within 2 of the true reciprocal, not 4.
constexpr std::size_t final_guard = 8;

// Below this precision GMP's division is as fast, and exact.
constexpr std::size_t newton_start = 1 << 16;

// a's top `bits` bits: floor(a / 2^(A - bits)) for a of A bits, or a
// shifted up where it has fewer.
void top_bits(mpz_ptr top, mpz_srcptr a, std::size_t a_bits, std::size_t bits)
{
    if (a_bits >= bits)
        mpz_fdiv_q_2exp(top, a, static_cast<mp_bitcnt_t>(a_bits - bits));
    else
        mpz_mul_2exp(top, a, static_cast<mp_bitcnt_t>(bits - a_bits));
}

// floor((2^m - r) / 2^shift) for 0 < r < 2^(m + 1), into r: the
// difference from the low m bits of r, where a power of two of m bits
// subtracted would take a block of that size beside r.
void power_less(mpz_ptr r, std::size_t m, std::size_t shift)
{
    const std::size_t r_bits = mpz_sizeinbase(r, 2);
    if (mpz_sgn(r) <= 0 || r_bits > m + 1)
        throw std::logic_error("un residuo de Newton fuera de su cota");
    const auto m_bits = static_cast<mp_bitcnt_t>(m);
    if (r_bits > m) { // r >= 2^m: minus r - 2^m
        mpz_fdiv_r_2exp(r, r, m_bits);
        mpz_neg(r, r);
    } else { // 2^m - r, in (0, 2^m)
        mpz_neg(r, r);
        mpz_fdiv_r_2exp(r, r, m_bits);
    }
    mpz_fdiv_q_2exp(r, r, static_cast<mp_bitcnt_t>(shift));
}

// floor((2^m - r) / 2^shift) for r = a * x * 2^up, into residual, from a
// product wrapped at some L (wrapped_multiply): 2^m - r modulo 2^L - 1,
// taken between -2^(L-1) and 2^(L-1), is 2^m - r itself where it is known
// to lie within +-2^bound_bits, and bound_bits + 2 <= L; throws
// std::logic_error where it does not. False, and residual as it was,
// where the product is not wrapped.
bool wrapped_residual(mpz_ptr residual, mpz_srcptr a, mpz_srcptr x, std::size_t up, std::size_t m, std::size_t shift,
                      std::size_t bound_bits, const Computation& work)
{
    BigInteger product;
    const std::size_t wrap = wrapped_multiply(product.get(), a, x, bound_bits + 2, work.multiplier(), work.scratch());
    if (wrap == 0)
        return false;
    const auto bits = static_cast<mp_bitcnt_t>(wrap);
    // r mod 2^L - 1: the product turned up by `up` bits within its L bits.
    BigInteger turned;
    mpz_mul_2exp(turned.get(), product.get(), static_cast<mp_bitcnt_t>(up % wrap));
    free_limbs(product.get());
    mpz_fdiv_q_2exp(residual, turned.get(), bits);
    mpz_fdiv_r_2exp(turned.get(), turned.get(), bits);
    mpz_add(turned.get(), turned.get(), residual);
    // 2^m mod 2^L - 1, less that, into (-2^L, 2^L), then between -2^(L-1) and 2^(L-1).
    mpz_set_ui(residual, 0);
    mpz_setbit(residual, static_cast<mp_bitcnt_t>(m % wrap));
    mpz_sub(residual, residual, turned.get());
    BigInteger modulus;
    mpz_setbit(modulus.get(), bits);
    mpz_sub_ui(modulus.get(), modulus.get(), 1);
    mpz_fdiv_q_2exp(turned.get(), modulus.get(), 1); // 2^(L-1) - 1
    if (mpz_cmp(residual, turned.get()) > 0)
        mpz_sub(residual, residual, modulus.get());
    else if (mpz_cmpabs(residual, turned.get()) > 0)
        mpz_add(residual, residual, modulus.get());
    if (mpz_sizeinbase(residual, 2) > bound_bits)
        throw std::logic_error("un residuo de Newton fuera de su cota");
    mpz_fdiv_q_2exp(residual, residual, static_cast<mp_bitcnt_t>(shift));
    return true;
}

// With alpha = a / 2^A in [1/2, 1), x = X / 2^p within 4 / 2^p of 1/alpha
// becomes x' = x + x (1 - alpha' x) at p' = 2p - newton_guard bits, for
// alpha' = alpha cut to p' + 2 bits: within 4 / 2^p' again.
void newton_step(mpz_ptr x, std::size_t p, std::size_t next, mpz_srcptr a, std::size_t a_bits, unsigned threads,
                 const Computation& work)
{
    const std::size_t a_cut_bits = next + 2;
    // residual = floor((2^(a_cut_bits + p) - a' X) / 2^p). Where a has
    // fewer bits than a', a' = a 2^s, and as much of the 2^s as the 2^p
    // takes is taken from the powers instead of multiplied in: GMP would
    // multiply the zero limbs too, and the product would grow.
    BigInteger residual;
    BigInteger truncated;
    std::size_t s = 0;
    if (a_bits > a_cut_bits)
        top_bits(truncated.get(), a, a_bits, a_cut_bits);
    else
        s = a_cut_bits - a_bits;
    const mpz_srcptr a_cut = a_bits > a_cut_bits ? truncated.get() : a;
    const std::size_t taken = std::min(s, p);
    const std::size_t m = a_cut_bits + p - taken;
    // |1 - alpha' x| < 2^-(p - 3): the difference from 2^m is below
    // 2^(m - p + 3), and on one thread a product wrapped at about twice p
    // bits, not thrice, forms it where that costs less.
    if (threads > 1 || !wrapped_residual(residual.get(), a_cut, x, s - taken, m, p - taken, m - p + 3, work)) {
        parallel_multiply(residual.get(), a_cut, x, threads, work);
        mpz_mul_2exp(residual.get(), residual.get(), static_cast<mp_bitcnt_t>(s - taken));
        power_less(residual.get(), m, p - taken);
    }
    free_limbs(truncated.get());
    BigInteger correction;
    parallel_multiply(correction.get(), x, residual.get(), threads, work);
    mpz_fdiv_q_2exp(correction.get(), correction.get(), static_cast<mp_bitcnt_t>(p + 2));
    mpz_mul_2exp(x, x, static_cast<mp_bitcnt_t>(next - p));
    mpz_add(x, x, correction.get());
}

} // namespace

void form_reciprocal(mpz_ptr reciprocal, mpz_srcptr a, std::size_t shift, const std::atomic<unsigned>& threads,
                     const Computation& work)
{
    const std::size_t a_bits = mpz_sizeinbase(a, 2);
    if (shift < a_bits)
        throw std::logic_error("un rec\xC3\xADproco pedido con un desplazamiento demasiado corto");
    // The precisions from the last down to one GMP's division forms.
    std::vector<std::size_t> precisions{shift - a_bits + final_guard};
    while (precisions.back() > newton_start)
        precisions.push_back((precisions.back() + newton_guard + 1) / 2);
    const std::size_t first = precisions.back();
    BigInteger truncated;
    top_bits(truncated.get(), a, a_bits, first + 2);
    BigInteger scale;
    mpz_setbit(scale.get(), static_cast<mp_bitcnt_t>(2 * first + 2));
    mpz_tdiv_q(reciprocal, scale.get(), truncated.get());
    for (std::size_t i = precisions.size() - 1; i-- > 0;)
        newton_step(reciprocal, precisions[i + 1], precisions[i], a, a_bits, threads.load(), work);
    mpz_fdiv_q_2exp(reciprocal, reciprocal, final_guard);
}
