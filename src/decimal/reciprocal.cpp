#include "reciprocal.hpp"

#include <stdexcept>
#include <vector>

#include "big_integer.hpp"
#include "parallel_multiply.hpp"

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

// With alpha = a / 2^A in [1/2, 1), x = X / 2^p within 4 / 2^p of 1/alpha
// becomes x' = x + x (1 - alpha' x) at p' = 2p - newton_guard bits, for
// alpha' = alpha cut to p' + 2 bits: within 4 / 2^p' again.
void newton_step(mpz_ptr x, std::size_t p, std::size_t next, mpz_srcptr a, std::size_t a_bits, const Computation& work)
{
    const std::size_t a_cut_bits = next + 2;
    BigInteger residual;
    if (a_bits > a_cut_bits) {
        BigInteger truncated;
        top_bits(truncated.get(), a, a_bits, a_cut_bits);
        parallel_multiply(residual.get(), truncated.get(), x, work.threads(), work);
    } else { // a itself, the shift after the product: GMP would multiply the zero limbs too
        parallel_multiply(residual.get(), a, x, work.threads(), work);
        mpz_mul_2exp(residual.get(), residual.get(), static_cast<mp_bitcnt_t>(a_cut_bits - a_bits));
    }
    // residual = 2^(a_cut_bits + p) - a' X, then only its top bits.
    mpz_neg(residual.get(), residual.get());
    BigInteger power;
    mpz_setbit(power.get(), static_cast<mp_bitcnt_t>(a_cut_bits + p));
    mpz_add(residual.get(), residual.get(), power.get());
    mpz_fdiv_q_2exp(residual.get(), residual.get(), static_cast<mp_bitcnt_t>(p));
    BigInteger correction;
    parallel_multiply(correction.get(), x, residual.get(), work.threads(), work);
    mpz_fdiv_q_2exp(correction.get(), correction.get(), static_cast<mp_bitcnt_t>(p + 2));
    mpz_mul_2exp(x, x, static_cast<mp_bitcnt_t>(next - p));
    mpz_add(x, x, correction.get());
}

} // namespace

void form_reciprocal(mpz_ptr reciprocal, mpz_srcptr a, std::size_t shift, const Computation& work)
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
        newton_step(reciprocal, precisions[i + 1], precisions[i], a, a_bits, work);
    mpz_fdiv_q_2exp(reciprocal, reciprocal, final_guard);
}
