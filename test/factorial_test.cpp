#include <string>

#include <gtest/gtest.h>

#include "factorial.hpp"

namespace {

TEST(Factorial, SmallValuesAreExact)
{
    const struct {
        unsigned long n;
        const char* value;
    } known[] = {
        {0, "1"},
        {1, "1"},
        {2, "2"},
        {5, "120"},
        {12, "479001600"},
        {13, "6227020800"},
        {20, "2432902008176640000"},
        {21, "51090942171709440000"},
        {25, "15511210043330985984000000"},
        {34, "295232799039604140847618609643520000000"},
    };
    for (const auto& k : known)
        EXPECT_EQ(factorial_decimal(k.n), k.value) << k.n << "!";
}

struct LargeCase {
    unsigned long n;
    std::size_t digits;
    const char* leading;
    std::size_t trailing_zeros;
};

// Test names and failure messages show n, not the bytes of the struct.
void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.n << "!"; }

class LargeFactorial : public testing::TestWithParam<LargeCase> {};

TEST_P(LargeFactorial, HasTheKnownLengthLeadingDigitsAndTrailingZeros)
{
    const LargeCase& c = GetParam();
    const std::string value = factorial_decimal(c.n);
    EXPECT_EQ(value.size(), c.digits);
    EXPECT_EQ(value.compare(0, std::char_traits<char>::length(c.leading), c.leading), 0) << value.substr(0, 20);
    EXPECT_EQ(value.size() - value.find_last_not_of('0') - 1, c.trailing_zeros);
    EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(KnownValues, LargeFactorial,
                         testing::Values(LargeCase{1000, 2568, "4023872600", 249},
                                         LargeCase{10000, 35660, "2846259680", 2499},
                                         LargeCase{100000, 456574, "2824229407", 24999},
                                         LargeCase{1000000, 5565709, "8263931688", 249998}),
                         [](const testing::TestParamInfo<LargeCase>& c) { return std::to_string(c.param.n); });

// The threaded route gives GMP's digits exactly: on both sides of the size
// where it starts, and for any number of threads, the cap included.
class ThreadedFactorial : public testing::TestWithParam<unsigned long> {};

TEST_P(ThreadedFactorial, MatchesGmpAloneForAnyNumberOfThreads)
{
    const unsigned long n = GetParam();
    const std::string alone = factorial_decimal(n, 1);
    for (const unsigned threads : {2U, 3U, 5U, 16U, 32U, 33U, 1000U})
        EXPECT_EQ(factorial_decimal(n, threads), alone) << n << "! on " << threads << " threads";
    EXPECT_EQ(factorial_decimal(n), alone) << n << "! on all CPUs";
}

// From 108654! on, two threads are taken (its digit bound reaches 500000),
// and more for larger n; 21! is the first beyond the table of small ones.
INSTANTIATE_TEST_SUITE_P(AroundTheThresholds, ThreadedFactorial,
                         testing::Values(21UL, 108653UL, 108654UL, 108655UL, 250001UL),
                         [](const testing::TestParamInfo<unsigned long>& n) { return std::to_string(n.param); });

TEST(ThreadedFactorial, MillionMatchesGmpAlone)
{
    EXPECT_EQ(factorial_decimal(1000000), factorial_decimal(1000000, 1));
}

} // namespace
