// Barrett's division against GMP's, and its own checks, each fed what only
// a fault would give: an inverse too small, a quotient off by more than the
// corrections allow, one off by a multiple of the bits the remainder is
// formed from.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "barrett_division.hpp"
#include "big_integer.hpp"

namespace {

// F = 5^k, the divisor the conversion uses, and y < 2^(f + j) for j = 2f +
// extra, as the conversion's halvings divide.
struct Division {
    explicit Division(unsigned long k, mp_bitcnt_t extra = 0)
    {
        mpz_ui_pow_ui(divisor.get(), 5, k);
        const auto f = static_cast<mp_bitcnt_t>(mpz_sizeinbase(divisor.get(), 2));
        BigInteger scale;
        mpz_setbit(scale.get(), 3 * f + extra);
        mpz_tdiv_q(inverse.get(), scale.get(), divisor.get());
        // y just below its bound: all ones, the largest estimate error.
        mpz_setbit(y.get(), 3 * f + extra);
        mpz_sub_ui(y.get(), y.get(), 1);
        mpz_tdiv_qr(quotient.get(), remainder.get(), y.get(), divisor.get());
    }
    BigInteger divisor;
    BigInteger inverse;
    BigInteger y;
    BigInteger quotient;
    BigInteger remainder;
};

// The message of the logic_error that `divide` throws, or "" if none.
template <typename Divide> std::string failure_of(Divide divide)
{
    try {
        divide();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "";
}

TEST(BarrettDivision, MatchesGmpOnAnyNumberOfPieces)
{
    for (const unsigned long k : {1UL, 7UL, 1000UL, 30000UL}) {
        for (const unsigned pieces : {1U, 2U, 3U, 8U}) {
            const Division d(k, 5);
            ThreadPool pool(pieces);
            BigInteger quotient;
            BigInteger remainder;
            divide_with_inverse(quotient.get(), remainder.get(), d.y.get(), d.divisor.get(), d.inverse.get(), pieces,
                                pool);
            EXPECT_EQ(mpz_cmp(quotient.get(), d.quotient.get()), 0) << "5^" << k << ", " << pieces << " pieces";
            EXPECT_EQ(mpz_cmp(remainder.get(), d.remainder.get()), 0) << "5^" << k << ", " << pieces << " pieces";
        }
    }
}

// A wrong inverse gives an estimate more than 2 too small. Its remainder,
// formed modulo 2^(f + 2), wraps around or does not: then the residues
// catch it, or the bound on corrections does. Here each happens once.
TEST(BarrettDivision, AWrongInverseIsCaught)
{
    const Division d(3010); // 5^3010 is just over 2^(f - 1): 3 to 7 too small does not wrap
    const struct {
        unsigned long too_small_by;
        const char* failure;
    } cases[] = {
        {0, ""},
        {4, "a quotient from the inverse is more than 2 too small"},
        {1UL << 14, "a quotient from the inverse is wrong"},
    };
    ThreadPool pool(2);
    for (const auto& c : cases) {
        BigInteger wrong_inverse;
        BigInteger quotient;
        BigInteger remainder;
        mpz_sub_ui(wrong_inverse.get(), d.inverse.get(), c.too_small_by);
        EXPECT_EQ(failure_of([&] {
                      divide_with_inverse(quotient.get(), remainder.get(), d.y.get(), d.divisor.get(),
                                          wrong_inverse.get(), 2, pool);
                  }),
                  c.failure)
            << "an inverse " << c.too_small_by << " too small";
    }
}

// Estimates 0, 1 and 2 too small are put right; 3 too small, one too large,
// or one off by 2^(f + 2), whose low bits are those of the right one, are not.
TEST(BarrettDivision, CorrectsUpToTwoAndCatchesEveryOtherQuotient)
{
    const Division d(3000);
    const auto f = static_cast<mp_bitcnt_t>(mpz_sizeinbase(d.divisor.get(), 2));
    const struct {
        const char* name;
        long off_by;        // added to the right quotient
        bool plus_low_bits; // and 2^(f + 2) on top
        const char* failure;
    } cases[] = {
        {"right", 0, false, ""},
        {"one too small", -1, false, ""},
        {"two too small", -2, false, ""},
        {"three too small", -3, false, "a quotient from the inverse is more than 2 too small"},
        {"one too large", 1, false, "a quotient from the inverse is more than 2 too small"},
        {"off by 2^(f + 2)", 0, true, "a quotient from the inverse is wrong"},
    };
    ThreadPool pool(2);
    for (const auto& c : cases) {
        BigInteger quotient;
        BigInteger remainder;
        mpz_set(quotient.get(), d.quotient.get());
        if (c.off_by < 0)
            mpz_sub_ui(quotient.get(), quotient.get(), static_cast<unsigned long>(-c.off_by));
        else
            mpz_add_ui(quotient.get(), quotient.get(), static_cast<unsigned long>(c.off_by));
        if (c.plus_low_bits) {
            BigInteger step;
            mpz_setbit(step.get(), f + 2);
            mpz_add(quotient.get(), quotient.get(), step.get());
        }
        EXPECT_EQ(
            failure_of([&] { correct_quotient(quotient.get(), remainder.get(), d.y.get(), d.divisor.get(), 2, pool); }),
            c.failure)
            << c.name;
        if (*c.failure == '\0') {
            EXPECT_EQ(mpz_cmp(quotient.get(), d.quotient.get()), 0) << c.name;
            EXPECT_EQ(mpz_cmp(remainder.get(), d.remainder.get()), 0) << c.name;
        }
    }
}

} // namespace
