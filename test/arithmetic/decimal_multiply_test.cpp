// Products in base 10^19 against GMP's mpz_mul on the same numbers: around
// the length where the transform takes over and its blocks' edges, of
// unequal lengths, squares, a product written over an operand, zero limbs
// in the middle and limbs of all nines, a longer operand cut in pieces for
// a shorter transform, on 1 to 16 threads.
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "big_integer.hpp"
#include "computation.hpp"
#include "decimal_limbs.hpp"
#include "decimal_transform.hpp"
#include "multipliers.hpp"

namespace {

enum class Kind { random, all_nines, zeros_in_the_middle };

std::string text_of(const DecimalLimbs& x)
{
    if (x.empty())
        return "0";
    std::string text = std::to_string(x.back());
    for (std::size_t i = x.size() - 1; i-- > 0;) {
        std::string limb = std::to_string(x[i]);
        text += std::string(decimal_limb_digits - limb.size(), '0') + limb;
    }
    return text;
}

// A number of exactly `limbs` limbs of the kind, the same in every run.
DecimalLimbs make_number(std::size_t limbs, Kind kind, std::uint64_t seed)
{
    DecimalLimbs x(limbs);
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t i = 0; i < limbs; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        x[i] = kind == Kind::all_nines ? decimal_limb_base - 1 : (state >> 1) % decimal_limb_base;
        if (kind == Kind::zeros_in_the_middle && i >= limbs / 4 && i < limbs / 2)
            x[i] = 0;
    }
    if (limbs > 0 && x.back() == 0)
        x.back() = 1;
    return x;
}

// Whether product is a * b, by mpz_mul on the same numbers: GMP reads all
// three from their digits, which costs less than writing the product's.
bool is_mpz_product(const DecimalLimbs& product, const DecimalLimbs& a, const DecimalLimbs& b)
{
    BigInteger x;
    BigInteger y;
    BigInteger z;
    mpz_set_str(x.get(), text_of(a).c_str(), 10);
    mpz_set_str(y.get(), text_of(b).c_str(), 10);
    mpz_set_str(z.get(), text_of(product).c_str(), 10);
    mpz_mul(x.get(), x.get(), y.get());
    return mpz_cmp(x.get(), z.get()) == 0 && (product.empty() || product.back() != 0);
}

class DecimalMultiply : public testing::TestWithParam<std::tuple<Multiplier, unsigned>> {
protected:
    void SetUp() override
    {
        if (std::get<0>(GetParam()) == Multiplier::transform && fastest_multiplier() != Multiplier::transform)
            GTEST_SKIP() << "this build or CPU has no transform";
    }
};

TEST_P(DecimalMultiply, MatchesMpzMul)
{
    const auto [multiplier, threads] = GetParam();
    const Computation work(threads, multiplier);
    constexpr std::size_t t = decimal_transform_from_limbs;
    const struct {
        std::size_t a;
        std::size_t b;
    } lengths[] = {{1, 1},       {t - 1, t - 1}, {t, t},         {t + 1, t},     {5000, t},     {t, 3},
                   {255, 255},   {256, 256},     {257, 256},     {128, 129},     {1000, 999},   {4096, 4096},
                   {30000, 777}, {777, 30000},   {20000, 20000}, {65537, 65535}, {20000, 3000}, {3000, 20000}};
    std::uint64_t seed = 1;
    for (const auto& length : lengths) {
        // Long multiplication alone, without the transform: its sizes only.
        if (multiplier == Multiplier::gmp && length.a * length.b > 5000000)
            continue;
        for (const Kind kind : {Kind::random, Kind::all_nines, Kind::zeros_in_the_middle}) {
            const DecimalLimbs a = make_number(length.a, kind, ++seed);
            const DecimalLimbs b = make_number(length.b, kind, ++seed);
            DecimalLimbs product;
            decimal_multiply(product, a, b, threads, work);
            ASSERT_TRUE(is_mpz_product(product, a, b)) << length.a << " by " << length.b << " limbs";
            DecimalLimbs square = a;
            decimal_multiply(square, square, square, threads, work); // written over its operand
            ASSERT_TRUE(is_mpz_product(square, a, a)) << length.a << " limbs squared";
        }
    }
}

// One product and one square on every thread count from 1 to 16: the
// ranges of coefficients fall at other places on each, their carries
// across them. The first against mpz_mul, the rest against the first.
TEST(DecimalMultiplyOnThePool, EveryThreadCountMatchesMpzMul)
{
    if (fastest_multiplier() != Multiplier::transform)
        GTEST_SKIP() << "this build or CPU has no transform";
    const DecimalLimbs a = make_number(70000, Kind::zeros_in_the_middle, 11);
    const DecimalLimbs b = make_number(50000, Kind::random, 12);
    DecimalLimbs product_on_one;
    DecimalLimbs square_on_one;
    for (unsigned threads = 1; threads <= 16; ++threads) {
        const Computation work(threads, Multiplier::transform);
        DecimalLimbs product;
        DecimalLimbs square;
        decimal_multiply(product, a, b, threads, work);
        decimal_multiply(square, b, b, threads, work);
        if (threads == 1) {
            ASSERT_TRUE(is_mpz_product(product, a, b));
            ASSERT_TRUE(is_mpz_product(square, b, b));
            product_on_one = product;
            square_on_one = square;
            continue;
        }
        EXPECT_EQ(product, product_on_one) << threads << " threads";
        EXPECT_EQ(square, square_on_one) << threads << " threads";
    }
}

TEST_P(DecimalMultiply, SmallFactorsAndZero)
{
    const auto [multiplier, threads] = GetParam();
    const Computation work(threads, multiplier);
    DecimalLimbs x = make_number(100, Kind::all_nines, 7);
    const std::string before = text_of(x);
    decimal_multiply_small(x, decimal_limb_base - 1);
    EXPECT_TRUE(is_mpz_product(x, make_number(100, Kind::all_nines, 7), DecimalLimbs{decimal_limb_base - 1}));
    DecimalLimbs zero;
    decimal_multiply(zero, x, zero, threads, work);
    EXPECT_TRUE(zero.empty());
    decimal_multiply_small(x, 0);
    EXPECT_TRUE(x.empty());
    EXPECT_NE(before, "0");
}

TEST(DecimalLimbsOf, MatchesGmpDigits)
{
    for (const char* text : {"0", "9999999999999999999", "10000000000000000000", "123456789012345678901234567890"}) {
        BigInteger x;
        mpz_set_str(x.get(), text, 10);
        EXPECT_EQ(text_of(decimal_limbs_of(x.get())), text);
    }
}

TEST(DecimalTransform, TellsApartTheLongestProductsOfTenMillionFactorial)
{
    if (fastest_multiplier() != Multiplier::transform)
        GTEST_SKIP() << "this build or CPU has no transform";
    // 10000000! has 65657060 digits: halves of 1730000 limbs, and more.
    EXPECT_GE(decimal_transform_most_limbs(), std::size_t{4000000});
}

std::string name(const testing::TestParamInfo<std::tuple<Multiplier, unsigned>>& info)
{
    return (std::get<0>(info.param) == Multiplier::transform ? "Transform" : "Gmp") + std::string("On") +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EachWayAndThreads, DecimalMultiply,
                         testing::Combine(testing::Values(Multiplier::gmp, Multiplier::transform),
                                          testing::Values(1U, 2U, 3U, 5U, 8U, 16U)),
                         name);

} // namespace
