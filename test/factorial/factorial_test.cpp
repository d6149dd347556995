#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "big_integer.hpp"
#include "factorial.hpp"
#include "factorial_digits.hpp"
#include "fast_multiply.hpp"
#include "gmp_digits.hpp"
#include "turn_control.hpp"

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
        EXPECT_EQ(factorial_digits(k.n), k.value) << k.n << "!";
}

// The compiler's table against GMP, and the first n past it.
TEST(Factorial, TheTableMatchesGmp)
{
    for (unsigned long n = 0; n <= largest_tabled_factorial + 1; ++n) {
        BigInteger product;
        mpz_fac_ui(product.get(), n);
        EXPECT_EQ(factorial_digits(n), gmp_digits(product.get())) << n << "!";
    }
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
    const std::string value = factorial_digits(c.n);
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
// where it starts, and for thread counts that the computation takes as
// they are (asserted, so that no row quietly compares GMP with itself),
// up to the cap of 8, or of decimal_most_threads in base 10^19.
struct ThreadedCase {
    unsigned long n;
    std::vector<std::pair<unsigned, unsigned>> asked_and_used; // threads asked for, threads taken
};

void PrintTo(const ThreadedCase& c, std::ostream* os) { *os << c.n << "!"; }

class ThreadedFactorial : public testing::TestWithParam<ThreadedCase> {};

TEST_P(ThreadedFactorial, MatchesGmpAloneOnEveryThreadCountTaken)
{
    const ThreadedCase& c = GetParam();
    const std::string alone = factorial_digits(c.n, 0);
    const unsigned cap = fastest_multiplier() == Multiplier::transform ? decimal_most_threads : most_threads;
    for (const auto& [asked, used] : c.asked_and_used) {
        ASSERT_EQ(plan_turn(c.n, asked, fastest_multiplier()).threads, std::min(used, cap))
            << c.n << "! on " << asked << " threads";
        EXPECT_EQ(factorial_digits(c.n, asked), alone) << c.n << "! on " << asked << " threads";
    }
    EXPECT_EQ(factorial_digits(c.n), alone) << c.n << "! on all CPUs";
}

// 21! is the first beyond the table of small ones; from 108654! on (its
// digit bound reaches 500000) two threads are taken, one more for every
// 250000 digits, 8 at most (from 388007! on).
INSTANTIATE_TEST_SUITE_P(AroundTheThresholds, ThreadedFactorial,
                         testing::Values(ThreadedCase{21, {{2, 1}, {1000, 1}}}, ThreadedCase{108653, {{2, 1}}},
                                         ThreadedCase{108654, {{2, 2}, {1000, 2}}},
                                         ThreadedCase{250001, {{3, 3}, {1000, 4}}},
                                         ThreadedCase{388006, {{5, 5}, {1000, 7}}},
                                         ThreadedCase{388007, {{7, 7}, {8, 8}, {1000, 8}}}),
                         [](const testing::TestParamInfo<ThreadedCase>& c) { return std::to_string(c.param.n); });

TEST(ThreadedFactorial, MillionMatchesGmpAlone) { EXPECT_EQ(factorial_digits(1000000), factorial_digits(1000000, 0)); }

// From 1400558! on (its digit bound reaches 8000000) one thread goes
// through the pool too, whichever way it multiplies.
TEST(ThreadedFactorial, OneThreadThroughThePoolMatchesGmpAlone)
{
    const unsigned long n = 1400558;
    EXPECT_EQ(factorial_digits(n, 1), factorial_digits(n, 0));
}

// The largest number in range, once: 65657060 digits.
TEST(ThreadedFactorial, TenMillionMatchesGmpAlone)
{
    const std::string threaded = factorial_digits(10000000);
    EXPECT_EQ(threaded.size(), 65657060U);
    EXPECT_EQ(threaded, factorial_digits(10000000, 0));
}

// A threaded turn's digits come from the tree, not from the fallback that
// would hide a tree that always doubts; and where every digit is in doubt,
// the fallback gives GMP's digits.
TEST(ThreadedFactorial, TheTreeAnswersAndTheFallbackTakesOverFromDoubt)
{
    const unsigned long n = 250001;
    const std::string alone = factorial_digits(n, 0);
    const std::optional<std::string> tree = tree_digits_of(n, 4);
    ASSERT_TRUE(tree) << n << "!: a digit in doubt";
    EXPECT_EQ(*tree, alone);
    EXPECT_EQ(factorial_digits(n, 4, 0), alone);
}

// The digits go to their taker once, on every route, while the pool's
// workers end; what the taker throws comes out of the turn, and the next
// turn runs whole.
TEST(ThreadedFactorial, TheTakerGetsTheDigitsOnceAndWhatItThrowsComesOut)
{
    const unsigned long n = 250001;
    const std::string alone = factorial_digits(n, 0);
    for (const unsigned threads : {0U, 1U, 4U}) {
        const TurnPlan plan = plan_turn(n, threads, fastest_multiplier());
        TurnControl control;
        int calls = 0;
        std::string taken;
        factorial_decimal(plan, control, [&](Digits&& digits) {
            ++calls;
            taken = text_of(digits);
        });
        EXPECT_EQ(calls, 1) << threads << " threads";
        EXPECT_EQ(taken, alone) << threads << " threads";
        EXPECT_THROW(factorial_decimal(plan, control, [](Digits&&) { throw std::runtime_error("written nowhere"); }),
                     std::runtime_error)
            << threads << " threads";
    }
    EXPECT_EQ(factorial_digits(n, 4), alone) << "after a taker threw";
}

// The tree's digits with GMP's products, as on a CPU without the
// transform, and with the transform's where this one has it.
TEST(ThreadedFactorial, TheTreeIsExactWithEachWayOfMultiplying)
{
    const unsigned long n = 250001;
    const std::string alone = factorial_digits(n, 0);
    for (const Multiplier multiplier : {Multiplier::gmp, Multiplier::transform}) {
        if (multiplier == Multiplier::transform && fastest_multiplier() != Multiplier::transform)
            continue;
        for (const unsigned threads : {1U, 4U}) {
            const std::optional<std::string> tree = tree_digits_of(n, threads, multiplier);
            ASSERT_TRUE(tree) << n << "!: a digit in doubt";
            EXPECT_EQ(*tree, alone) << threads << " threads, multiplier " << static_cast<int>(multiplier);
        }
    }
}

} // namespace

namespace {

// A memory limit takes threads away, one by one, until the turn's estimated
// peak fits, then the pool for GMP alone; where not even that fits, the
// turn is refused. The transform's products take more memory, and with
// them one thread goes through the pool from far fewer digits.
constexpr int refused = -1;

// The threads a turn's plan takes for n! within `room`: 0 for GMP alone.
unsigned threads_within(unsigned long n, unsigned threads, const MemoryRoom& room, Multiplier multiplier)
{
    const TurnPlan plan = plan_turn(n, threads, multiplier, room);
    return plan.route == Route::gmp_alone ? 0 : plan.threads;
}

std::uint64_t estimated_peak_bytes(unsigned long n, unsigned threads, Multiplier multiplier)
{
    return plan_turn(n, threads, multiplier).peak_bytes;
}

struct MemoryCase {
    unsigned long n;
    std::uint64_t bytes;
    int threads; // 0: GMP alone
};

void check_memory_cases(const std::vector<MemoryCase>& cases, Multiplier multiplier)
{
    for (const auto& c : cases) {
        if (c.threads == refused) {
            EXPECT_THROW((void)threads_within(c.n, 8, MemoryRoom{c.bytes, std::nullopt, 0}, multiplier), std::bad_alloc)
                << c.n << "!, " << c.bytes << " bytes";
            continue;
        }
        const auto threads = static_cast<unsigned>(c.threads);
        EXPECT_EQ(threads_within(c.n, 8, MemoryRoom{c.bytes, std::nullopt, 0}, multiplier), threads)
            << c.n << "!, " << c.bytes << " bytes";
        EXPECT_LE(estimated_peak_bytes(c.n, threads, multiplier), c.bytes) << c.n << "!, " << c.bytes << " bytes";
    }
    const unsigned most = multiplier == Multiplier::transform ? decimal_most_threads : most_threads;
    for (unsigned threads = 0; threads < most; ++threads)
        EXPECT_LT(estimated_peak_bytes(10000000, threads, multiplier),
                  estimated_peak_bytes(10000000, threads + 1, multiplier));
}

TEST(MemoryLimit, TakesTheMostThreadsThatFitOrRefuses)
{
    check_memory_cases({{10000000, 1000000000000ULL, 8},
                        {10000000, 330000000, 1},
                        {10000000, 300000000, 0},
                        {10000000, 200000000, refused},
                        {10000000, 100000000, refused},
                        {1000000, 30000000, 0}, // GMP alone on one thread, below 8000000 digits
                        {1000000, 1000000, refused},
                        {1000000, 40000000, 3},
                        {1000000, 60000000, 8},
                        {100, 0, 1}}, // tabled: no memory to speak of
                       Multiplier::gmp);
}

TEST(MemoryLimit, WithTheTransformTakesTheMostThreadsThatFitOrRefuses)
{
    check_memory_cases({{10000000, 1000000000000ULL, decimal_most_threads},
                        {10000000, 400000000, 1},
                        {10000000, 300000000, 0},
                        {10000000, 200000000, refused},
                        {1000000, 30000000, 0}, // GMP alone takes less than the pool on one thread
                        {1000000, 38000000, 1},
                        {1000000, 41000000, 2},
                        {1000000, 44000000, 3},
                        {1000000, 50000000, 5},
                        {1000000, 60000000, decimal_most_threads},
                        {1000000, 1000000, refused},
                        {100, 0, 1}},
                       Multiplier::transform);
}

// Under an address-space limit each thread a turn starts takes its stack's
// share too (the transform's own threads among them on the pool's route): fewer threads fit
// than in as much memory the kernel counts, and the tighter limit wins.
TEST(MemoryLimit, AnAddressSpaceLimitCountsTheStacksOfTheThreadsStarted)
{
    constexpr std::uint64_t stack = (std::uint64_t{8} << 20) + 4096;
    const struct {
        unsigned long n;
        std::optional<std::uint64_t> resident;
        std::uint64_t address_space;
        Multiplier multiplier;
        unsigned threads;
        unsigned as_resident_alone; // with the address space's bytes as the kernel's limit instead
    } cases[] = {
        {10000000, std::nullopt, 420000000, Multiplier::transform, 1, 1}, // one thread starts nothing
        {1000000, std::nullopt, 80000000, Multiplier::transform, 4, 6},
        {10000000, std::nullopt, 580000000, Multiplier::transform, 5, 6},
        {1000000, std::nullopt, 100000000, Multiplier::gmp, 6, 8},
        {1000000, 1000000000000ULL, 100000000, Multiplier::gmp, 6, 8},
        {1000000, 60000000, 1000000000000ULL, Multiplier::gmp, 8, 8},
    };
    for (const auto& c : cases) {
        const MemoryRoom room{c.resident, c.address_space, stack};
        EXPECT_EQ(threads_within(c.n, 8, room, c.multiplier), c.threads)
            << c.n << "!, " << c.address_space << " bytes of address space";
        EXPECT_EQ(threads_within(c.n, 8, MemoryRoom{c.address_space, std::nullopt, stack}, c.multiplier),
                  c.as_resident_alone)
            << c.n << "!: as much memory counted by the kernel alone";
    }
}

} // namespace

namespace {

// A turn asked to stop ends with TurnInterrupted wherever it has got to:
// in the product's factors or their powers, the conversion's root or its
// tree where it converts; on one thread (the pool, not GMP alone, from 1400558! on) and on
// several. Afterwards the same computation runs to its exact end.
class InterruptedFactorial : public testing::TestWithParam<unsigned> {};

TEST_P(InterruptedFactorial, StopsAtEveryStageAndThenRunsWhole)
{
    const unsigned threads = GetParam();
    const unsigned long n = 1400558;
    for (const unsigned percent : {2U, 12U, 35U, 55U, 75U}) {
        TurnControl control;
        std::atomic<bool> over{false};
        std::thread stopper([&] {
            while (!over.load() && control.percent() < percent)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            control.request_stop();
        });
        EXPECT_THROW((void)factorial_digits(n, threads, control), TurnInterrupted)
            << n << "! on " << threads << " threads, asked to stop at " << percent << " %";
        over.store(true);
        stopper.join();
    }
    EXPECT_EQ(factorial_digits(n, threads), factorial_digits(n, 0));
}

INSTANTIATE_TEST_SUITE_P(Threads, InterruptedFactorial, testing::Values(1U, 4U),
                         [](const testing::TestParamInfo<unsigned>& c) { return std::to_string(c.param); });

} // namespace
