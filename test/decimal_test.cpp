// Parallel decimal conversion against GMP alone, on the numbers whose
// pieces are easy to get wrong.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decimal.hpp"
#include "random_numbers.hpp"

namespace {

// GMP's own digits, not through any code under test.
std::string gmp_digits(mpz_srcptr x)
{
    std::vector<char> digits(mpz_sizeinbase(x, 10) + 2);
    mpz_get_str(digits.data(), 10, x);
    return digits.data();
}

testing::AssertionResult same_digits(mpz_srcptr x, unsigned threads)
{
    const std::string expected = gmp_digits(x);
    const std::string actual = decimal_digits(x, threads);
    if (actual == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return testing::AssertionFailure() << expected.size() << " digits expected, " << actual.size()
                                       << " written; first difference at digit " << at;
}

const unsigned thread_counts[] = {1, 2, 3, 4, 7, 16};

TEST(DecimalDigits, RandomNumbersOfManySizes)
{
    Random random;
    BigInteger x;
    for (const std::size_t digits : {std::size_t{1}, std::size_t{19}, std::size_t{1000}, std::size_t{49999},
                                     std::size_t{123457}, std::size_t{400000}}) {
        random.number(x.get(), digits);
        for (const unsigned threads : thread_counts)
            EXPECT_TRUE(same_digits(x.get(), threads)) << digits << " digits, " << threads << " threads";
    }
}

// Powers of ten, and one less, at and around the widths where the slots are
// cut: whole slots of zeros, and slots that are all nines.
TEST(DecimalDigits, PowersOfTenAndAllNines)
{
    BigInteger power;
    BigInteger nines;
    for (const unsigned threads : {2U, 7U, 16U}) {
        const DecimalLayout layout = decimal_layout(200000, threads);
        std::vector<std::size_t> exponents = {199999, 200000};
        for (unsigned level = 0; level <= layout.levels; ++level) {
            const std::size_t cut = layout.leaf_width << level;
            exponents.insert(exponents.end(), {cut - 1, cut, cut + 1});
        }
        for (const std::size_t k : exponents) {
            mpz_ui_pow_ui(power.get(), 10, static_cast<unsigned long>(k));
            mpz_sub_ui(nines.get(), power.get(), 1);
            EXPECT_TRUE(same_digits(power.get(), threads)) << "10^" << k << ", " << threads << " threads";
            EXPECT_TRUE(same_digits(nines.get(), threads)) << "10^" << k << " - 1, " << threads << " threads";
        }
    }
}

// Random digits with long runs of zeros and nines laid across the cuts, so
// that slots begin with zeros, are zero, or are a 1 followed by zeros.
TEST(DecimalDigits, PiecesThatAreZeroOrBeginWithZeros)
{
    const std::size_t width = 300000;
    for (const unsigned threads : {3U, 16U}) {
        const DecimalLayout layout = decimal_layout(width, threads);
        const std::size_t leaf = layout.leaf_width;
        std::string text(width, '0');
        for (std::size_t i = 0; i < width; ++i)
            text[i] = static_cast<char>('0' + (i * 7919 + i / 13) % 10);
        text[0] = '4';
        for (std::size_t slot = 1; slot * leaf < width; ++slot) {
            const std::size_t cut = width - slot * leaf; // where a slot of the low end begins
            const char filler = slot % 3 == 0 ? '9' : '0';
            for (std::size_t i = cut; i < std::min(width, cut + leaf / (slot % 2 == 0 ? 1 : 3)); ++i)
                text[i] = filler;
        }
        BigInteger x;
        ASSERT_EQ(mpz_set_str(x.get(), text.c_str(), 10), 0);
        EXPECT_TRUE(same_digits(x.get(), threads)) << threads << " threads";
        mpz_ui_pow_ui(x.get(), 10, width - 1);
        mpz_add_ui(x.get(), x.get(), 7); // 1, zeros, 7: every slot but the ends is zero
        EXPECT_TRUE(same_digits(x.get(), threads)) << threads << " threads";
    }
}

TEST(DecimalDigits, ZeroAndSmallNumbers)
{
    BigInteger x;
    for (const unsigned long value : {0UL, 1UL, 9UL, 10UL, 4294967295UL}) {
        mpz_set_ui(x.get(), value);
        for (const unsigned threads : thread_counts)
            EXPECT_EQ(decimal_digits(x.get(), threads), std::to_string(value));
    }
}

} // namespace
