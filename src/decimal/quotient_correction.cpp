#include "quotient_correction.hpp"

#include <stdexcept>

#include "big_integer.hpp"
#include "parallel_multiply.hpp"

namespace {

[[noreturn]] void too_far()
{
    throw std::logic_error("una estimaci\xC3\xB3n del cociente se aparta m\xC3\xA1s de su cota");
}

} // namespace

// An estimate c units off leaves a remainder in [-c, c + 1) times the
// divisor: for c up to most_quotient_corrections + 1, inside (-2^(m - 1),
// 2^(m - 1)) for m = the divisor's bits + 4, where it is the difference
// modulo 2^m.
std::size_t remainder_bits(mpz_srcptr divisor)
{
    static_assert(most_quotient_corrections + 2 <= (1 << 3), "the remainder's bound below 2^(m - 1)");
    return mpz_sizeinbase(divisor, 2) + 4;
}

void estimate_remainder(mpz_ptr remainder, mpz_srcptr dividend, mpz_srcptr quotient, mpz_srcptr divisor,
                        unsigned threads, const Computation& work)
{
    // The remainder modulo 2^m: the product's low m bits, from the
    // quotient's low m bits. The whole product would be longer by all the
    // bits that cancel against the dividend's.
    const auto m = static_cast<mp_bitcnt_t>(remainder_bits(divisor));
    BigInteger product;
    parallel_multiply_low(product.get(), quotient, divisor, m, threads, work);
    // In the remainder's own block, of its own size: the product's block,
    // larger, is freed here rather than kept beside the products to come.
    mpz_fdiv_r_2exp(remainder, dividend, m);
    mpz_sub(remainder, remainder, product.get());
    mpz_fdiv_r_2exp(remainder, remainder, m);
    if (mpz_tstbit(remainder, m - 1) != 0) { // below 0: less 2^m
        mpz_set_ui(product.get(), 0);
        mpz_setbit(product.get(), m);
        mpz_sub(remainder, remainder, product.get());
    }
}

long correct_quotient(mpz_ptr quotient, mpz_ptr remainder, mpz_srcptr divisor)
{
    long correction = 0;
    while (mpz_sgn(remainder) < 0 || mpz_cmp(remainder, divisor) >= 0) {
        if (correction == most_quotient_corrections || correction == -most_quotient_corrections)
            too_far();
        const bool under = mpz_sgn(remainder) >= 0;
        if (under) {
            mpz_sub(remainder, remainder, divisor);
            mpz_add_ui(quotient, quotient, 1);
        } else {
            mpz_add(remainder, remainder, divisor);
            mpz_sub_ui(quotient, quotient, 1);
        }
        correction += under ? 1 : -1;
    }
    if (mpz_sgn(quotient) < 0)
        too_far();
    return correction;
}
