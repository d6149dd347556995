// The conversion against GMP alone, on the numbers whose digits are easy to
// get wrong: never a wrong digit, only, where one is in doubt, none at all.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decimal.hpp"
#include "decimal_of_copy.hpp"
#include "digits_text.hpp"
#include "gmp_digits.hpp"
#include "random_numbers.hpp"

namespace {

testing::AssertionResult same(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return testing::AssertionFailure() << expected.size() << " digits expected, " << actual.size()
                                       << " written; first difference at digit " << at;
}

// The tree's own answer for x, on `threads` threads: nothing where it doubts.
std::optional<std::string> tree_digits(mpz_srcptr x, unsigned threads, unsigned guard_limbs = 1)
{
    const Computation work(threads, fastest_multiplier());
    DecimalScale scale(decimal_plan(mpz_sizeinbase(x, 10), threads, guard_limbs), work);
    BigInteger copy;
    mpz_set(copy.get(), x);
    return text_of(decimal_digits(copy.get(), scale, work));
}

const unsigned thread_counts[] = {1, 2, 3, 4, 7, 16};

// Random digits leave nothing in doubt: the tree answers, and rightly,
// from the numbers whose high half holds a digit on (below, the fallback).
TEST(DecimalDigits, RandomNumbersOfManySizes)
{
    Random random;
    BigInteger x;
    for (const std::size_t digits :
         {std::size_t{1}, std::size_t{19}, std::size_t{20}, std::size_t{1000}, std::size_t{4864}, std::size_t{4865},
          std::size_t{49999}, std::size_t{123457}, std::size_t{400000}}) {
        random.number(x.get(), digits);
        const std::string expected = gmp_digits(x.get());
        for (const unsigned threads : thread_counts) {
            const std::optional<std::string> actual = tree_digits(x.get(), threads);
            if (digits > chunk_digits) {
                ASSERT_TRUE(actual) << digits << " digits, " << threads << " threads: a digit in doubt";
            }
            if (actual) {
                EXPECT_TRUE(same(*actual, expected)) << digits << " digits, " << threads << " threads";
            }
            EXPECT_TRUE(same(decimal_digits_of_copy(x.get(), threads), expected)) << digits << " digits, " << threads;
        }
    }
}

// The widths, a chunk apart, where the plan for `threads` threads takes
// one more level than for the width before.
std::vector<std::size_t> widths_of_a_new_level(std::size_t most_width, unsigned threads)
{
    std::vector<std::size_t> widths;
    for (std::size_t width = chunk_digits; width <= most_width; width += chunk_digits)
        if (decimal_plan(width, threads).levels > decimal_plan(width - chunk_digits, threads).levels)
            widths.push_back(width);
    return widths;
}

// Every chunk in a leaf, and the leaves even: each the same size but for
// the last, none emptier than one level fewer would make them; on one
// thread, whose leaves are smaller, and on several.
TEST(DecimalPlans, CutTheLeavesEvenly)
{
    for (const unsigned threads : {1U, 2U}) {
        for (std::size_t width = 1; width <= 3000000; width += width / 50 + 1) {
            const DecimalPlan plan = decimal_plan(width, threads);
            ASSERT_EQ(plan.chunks % 2, 0U) << width;
            ASSERT_GE(plan.width(), width);
            EXPECT_GE(plan.leaf_chunks << plan.levels, plan.chunks) << width << " digits, " << threads;
            EXPECT_LT((plan.leaf_chunks - 1) << plan.levels, plan.chunks) << width << " digits, " << threads;
        }
        const std::vector<std::size_t> widths = widths_of_a_new_level(3000000, threads);
        ASSERT_GE(widths.size(), 4U);
        for (const std::size_t width : widths)
            EXPECT_EQ(decimal_plan(width, threads).levels, decimal_plan(width - chunk_digits, threads).levels + 1)
                << width << " digits, " << threads;
    }
    EXPECT_LT(decimal_plan(3000000, 1).leaf_chunks, decimal_plan(3000000, 2).leaf_chunks);
}

// Widths at and around every level's start, where the root's fraction and
// the splits are sized: powers of ten, one less, and random numbers.
TEST(DecimalDigits, WidthsAroundTheLevels)
{
    Random random;
    BigInteger x;
    // One thread's plans have leaves of their own, and levels that start
    // elsewhere; there the tree's own answer is taken, or GMP's where it
    // doubts, as a turn does.
    const auto digits = [&x](unsigned threads) {
        return threads > 1 ? decimal_digits_of_copy(x.get(), threads)
                           : tree_digits(x.get(), 1).value_or(gmp_digits(x.get()));
    };
    for (const unsigned threads : {1U, 2U, 7U}) {
        std::vector<std::size_t> widths;
        for (const std::size_t start : widths_of_a_new_level(300000, threads))
            widths.insert(widths.end(), {start - chunk_digits, start - 1, start, start + 1});
        for (const std::size_t width : widths) {
            random.number(x.get(), width);
            EXPECT_TRUE(same(digits(threads), gmp_digits(x.get()))) << width << " digits, " << threads;
            mpz_ui_pow_ui(x.get(), 10, static_cast<unsigned long>(width));
            EXPECT_TRUE(same(digits(threads), gmp_digits(x.get()))) << "10^" << width << ", " << threads;
            mpz_sub_ui(x.get(), x.get(), 1);
            EXPECT_TRUE(same(digits(threads), gmp_digits(x.get()))) << "10^" << width << " - 1, " << threads;
        }
    }
}

// Runs of zeros and of nines right after the chunks and leaves end, where
// the true fraction lies on a digit boundary or just below one: the tree
// may doubt, but what it answers is right, and the fallback fills in.
TEST(DecimalDigits, RunsOfZerosAndNinesAtTheCuts)
{
    const std::size_t width = 300000;
    const std::size_t leaf_digits = chunk_digits * decimal_plan(width, 2).leaf_chunks;
    std::string text(width, '0');
    for (std::size_t i = 0; i < width; ++i)
        text[i] = static_cast<char>('0' + (i * 7919 + i / 13) % 10);
    text[0] = '4';
    // The padding makes the plan's width a whole number of chunks: the cuts lie that far from the front.
    const std::size_t padding = decimal_plan(width, 2).width() - width;
    for (std::size_t cut = leaf_digits - padding, run = 0; cut < width; cut += leaf_digits, ++run) {
        const char filler = run % 2 == 0 ? '9' : '0';
        for (std::size_t i = cut; i < std::min(width, cut + 25 + run % 40); ++i)
            text[i] = filler;
    }
    for (std::size_t cut = chunk_digits - padding; cut < 3000; cut += chunk_digits)
        text[cut] = text[cut + 1] = '9'; // short runs at every chunk of the first leaves
    BigInteger x;
    ASSERT_EQ(mpz_set_str(x.get(), text.c_str(), 10), 0);
    for (const unsigned threads : {2U, 3U, 16U}) {
        const std::optional<std::string> answer = tree_digits(x.get(), threads);
        if (answer) {
            EXPECT_TRUE(same(*answer, text)) << threads << " threads";
        }
        EXPECT_TRUE(same(decimal_digits_of_copy(x.get(), threads), text)) << threads << " threads";
    }
    mpz_ui_pow_ui(x.get(), 10, width - 1);
    mpz_add_ui(x.get(), x.get(), 7); // 1, zeros, 7: every true fraction at a cut is (nearly) 0
    EXPECT_FALSE(tree_digits(x.get(), 4)) << "zeros at every cut leave no doubt";
    EXPECT_TRUE(same(decimal_digits_of_copy(x.get(), 4), gmp_digits(x.get())));
}

// Without guard limbs no leaf can be sure of its last chunk: the tree
// answers nothing, and the conversion falls back to GMP's digits.
TEST(DecimalDigits, TooFewGuardBitsFallBack)
{
    Random random;
    BigInteger x;
    random.number(x.get(), 50000);
    for (const unsigned threads : {2U, 5U}) {
        EXPECT_FALSE(tree_digits(x.get(), threads, 0)) << threads << " threads";
        EXPECT_TRUE(tree_digits(x.get(), threads, 1)) << threads << " threads";
        EXPECT_TRUE(same(decimal_digits_of_copy(x.get(), threads, 0), gmp_digits(x.get()))) << threads << " threads";
    }
}

// The same where each half is a single leaf (up to 9728 digits), whose last
// chunk is the half's last: without a guard limb it too is in doubt. Once
// its check was skipped there, and a few of these ended in an internal
// error instead of GMP's digits.
TEST(DecimalDigits, WithoutGuardLimbsOneLeafHalvesFallBackToo)
{
    Random random;
    BigInteger x;
    for (std::size_t digits = 40; digits <= 9728; digits += 35) {
        random.number(x.get(), digits);
        EXPECT_FALSE(tree_digits(x.get(), 2, 0)) << digits << " digits";
        EXPECT_TRUE(same(decimal_digits_of_copy(x.get(), 2, 0), gmp_digits(x.get()))) << digits << " digits";
    }
}

TEST(DecimalDigits, ZeroAndSmallNumbers)
{
    BigInteger x;
    for (const unsigned long value : {0UL, 1UL, 9UL, 10UL, 4294967295UL}) {
        mpz_set_ui(x.get(), value);
        for (const unsigned threads : thread_counts)
            EXPECT_EQ(decimal_digits_of_copy(x.get(), threads), std::to_string(value));
    }
}

} // namespace
