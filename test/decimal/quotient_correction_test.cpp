// A quotient estimate put right from its remainder, as the conversion's
// root division does: off by a few units either way it becomes exact; off
// by more, or exact below 0, it is an internal error.
#include <stdexcept>

#include <gtest/gtest.h>

#include "big_integer.hpp"
#include "quotient_correction.hpp"

namespace {

struct Estimate {
    const char* name;
    long off;   // the estimate less the quotient
    bool fixed; // false: an internal error
};

void PrintTo(const Estimate& e, std::ostream* os) { *os << e.name; }

class QuotientCorrection : public testing::TestWithParam<Estimate> {};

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
    BigInteger estimate_remainder;
    if (e.off >= 0)
        mpz_add_ui(estimate.get(), quotient.get(), static_cast<unsigned long>(e.off));
    else
        mpz_sub_ui(estimate.get(), quotient.get(), static_cast<unsigned long>(-e.off));
    mpz_mul(estimate_remainder.get(), estimate.get(), divisor.get());
    mpz_sub(estimate_remainder.get(), dividend.get(), estimate_remainder.get());
    if (!e.fixed) {
        EXPECT_THROW(correct_quotient(estimate.get(), estimate_remainder.get(), divisor.get()), std::logic_error);
        return;
    }
    EXPECT_EQ(correct_quotient(estimate.get(), estimate_remainder.get(), divisor.get()), -e.off);
    EXPECT_EQ(mpz_cmp(estimate.get(), quotient.get()), 0);
    EXPECT_EQ(mpz_cmp(estimate_remainder.get(), remainder.get()), 0);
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

} // namespace
