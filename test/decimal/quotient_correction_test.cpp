// A quotient estimate put right from its remainder, as the conversion's
// root division does: the estimate's remainder from the product's low
// bits alone; off by a few units either way the estimate becomes exact;
// off by more, or exact below 0, it is an internal error.
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "big_integer.hpp"
#include "fast_multiply.hpp"
#include "quotient_correction.hpp"

namespace {

struct Estimate {
    const char* name;
    long off;   // the estimate less the quotient
    bool fixed; // false: an internal error
};

void PrintTo(const Estimate& e, std::ostream* os) { *os << e.name; }

class QuotientCorrection : public testing::TestWithParam<Estimate> {};

// estimate = quotient + off.
void offset_estimate(mpz_ptr estimate, mpz_srcptr quotient, long off)
{
    if (off >= 0)
        mpz_add_ui(estimate, quotient, static_cast<unsigned long>(off));
    else
        mpz_sub_ui(estimate, quotient, static_cast<unsigned long>(-off));
}

// remainder = dividend - estimate * divisor, by the whole product.
void whole_remainder(mpz_ptr remainder, mpz_srcptr dividend, mpz_srcptr estimate, mpz_srcptr divisor)
{
    mpz_mul(remainder, estimate, divisor);
    mpz_sub(remainder, dividend, remainder);
}

// A dividend of some thousand bits over a divisor of some hundreds, as
// the root's are in miniature.
TEST_P(QuotientCorrection, PutsAnEstimateRightOrThrows)
{
    const Estimate& e = GetParam();
    BigInteger dividend;
    BigInteger divisor;
    mpz_ui_pow_ui(dividend.get(), 7, 1000);
    mpz_ui_pow_ui(divisor.get(), 5, 300);
    BigInteger quotient;
    BigInteger remainder;
    mpz_tdiv_qr(quotient.get(), remainder.get(), dividend.get(), divisor.get());
    BigInteger estimate;
    offset_estimate(estimate.get(), quotient.get(), e.off);
    BigInteger remainder_of_estimate;
    whole_remainder(remainder_of_estimate.get(), dividend.get(), estimate.get(), divisor.get());
    if (!e.fixed) {
        EXPECT_THROW(correct_quotient(estimate.get(), remainder_of_estimate.get(), divisor.get()), std::logic_error);
        return;
    }
    EXPECT_EQ(correct_quotient(estimate.get(), remainder_of_estimate.get(), divisor.get()), -e.off);
    EXPECT_EQ(mpz_cmp(estimate.get(), quotient.get()), 0);
    EXPECT_EQ(mpz_cmp(remainder_of_estimate.get(), remainder.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, QuotientCorrection,
                         testing::Values(Estimate{"Exact", 0, true}, Estimate{"TwoUnder", -2, true},
                                         Estimate{"OneUnder", -1, true}, Estimate{"OneOver", 1, true},
                                         Estimate{"FourOver", 4, true}, Estimate{"FourUnder", -4, true},
                                         Estimate{"FiveOver", 5, false}, Estimate{"FarOver", 1L << 20, false}),
                         [](const testing::TestParamInfo<Estimate>& param) { return std::string(param.param.name); });

// A quotient whose exact value is below 0 is no quotient the conversion can
// have: -5 for -5 * divisor + 3, reached from -4.
TEST(QuotientCorrection, AnExactQuotientBelowZeroIsAnInternalError)
{
    BigInteger divisor;
    mpz_ui_pow_ui(divisor.get(), 5, 300);
    BigInteger estimate;
    mpz_set_si(estimate.get(), -4);
    BigInteger remainder; // -5d + 3 - (-4)d = 3 - d
    mpz_ui_sub(remainder.get(), 3, divisor.get());
    EXPECT_THROW(correct_quotient(estimate.get(), remainder.get(), divisor.get()), std::logic_error);
}

// The remainder of every estimate within the bound, above the quotient
// and below, from the product's low bits: by GMP's products and by the
// transform (a divisor of over 1000 limbs), cut among threads; the same
// from the dividend's low remainder_bits alone.
TEST(EstimateRemainder, IsTheWholeProductsDifference)
{
    for (const auto& [five_exponent, seven_exponent] : {std::pair{300UL, 1000UL}, std::pair{30000UL, 85000UL}}) {
        BigInteger dividend;
        BigInteger divisor;
        mpz_ui_pow_ui(dividend.get(), 7, seven_exponent);
        mpz_ui_pow_ui(divisor.get(), 5, five_exponent);
        BigInteger quotient;
        mpz_fdiv_q(quotient.get(), dividend.get(), divisor.get());
        for (long off = -most_quotient_corrections - 1; off <= most_quotient_corrections + 1; ++off) {
            BigInteger estimate;
            offset_estimate(estimate.get(), quotient.get(), off);
            BigInteger expected;
            whole_remainder(expected.get(), dividend.get(), estimate.get(), divisor.get());
            for (const Multiplier multiplier : {Multiplier::gmp, fastest_multiplier()}) {
                for (const unsigned threads : {1U, 3U}) {
                    const Computation work(threads, multiplier);
                    BigInteger remainder;
                    estimate_remainder(remainder.get(), dividend.get(), estimate.get(), divisor.get(), threads, work);
                    EXPECT_EQ(mpz_cmp(remainder.get(), expected.get()), 0)
                        << "5^" << five_exponent << ", off by " << off << ", " << threads << " threads, transform "
                        << (multiplier == Multiplier::transform);
                    // The dividend's low bits alone, as the root's division keeps them.
                    BigInteger low;
                    mpz_fdiv_r_2exp(low.get(), dividend.get(), static_cast<mp_bitcnt_t>(remainder_bits(divisor.get())));
                    estimate_remainder(remainder.get(), low.get(), estimate.get(), divisor.get(), threads, work);
                    EXPECT_EQ(mpz_cmp(remainder.get(), expected.get()), 0)
                        << "5^" << five_exponent << ", off by " << off << ", from the low bits";
                }
            }
        }
    }
}

} // namespace
