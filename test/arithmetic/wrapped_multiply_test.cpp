// The product modulo 2^L - 1 against GMP's whole product reduced so, for
// the shapes the conversion's splits have (an operand about 2.4 times the
// other's length, wrapped at the longer one's bits) and the edges around
// them: the transform's threshold, a wrap longer than both operands, and
// operands of all ones or with a long run of zero limbs in the middle.
#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "big_integer.hpp"
#include "multipliers.hpp"
#include "wrapped_multiply.hpp"

namespace {

constexpr std::size_t limb_bits = GMP_NUMB_BITS;

// x = a number of `limbs` limbs: all ones, random, or random at both ends
// with zeros between.
enum class Fill { ones, random, zero_middle };

void fill(mpz_ptr x, std::size_t limbs, Fill how, gmp_randstate_t state)
{
    if (how == Fill::ones) {
        mpz_set_ui(x, 1);
        mpz_mul_2exp(x, x, static_cast<mp_bitcnt_t>(limbs * GMP_NUMB_BITS));
        mpz_sub_ui(x, x, 1);
        return;
    }
    mpz_urandomb(x, state, static_cast<mp_bitcnt_t>(limbs * GMP_NUMB_BITS));
    mpz_setbit(x, static_cast<mp_bitcnt_t>(limbs * GMP_NUMB_BITS - 1));
    if (how == Fill::zero_middle && limbs > 40) {
        BigInteger ends;
        mpz_fdiv_r_2exp(ends.get(), x, mp_bitcnt_t{20} * GMP_NUMB_BITS);
        mpz_fdiv_q_2exp(x, x, static_cast<mp_bitcnt_t>((limbs - 20) * GMP_NUMB_BITS));
        mpz_mul_2exp(x, x, static_cast<mp_bitcnt_t>((limbs - 20) * GMP_NUMB_BITS));
        mpz_ior(x, x, ends.get());
    }
}

// modulus = 2^wrap - 1.
void set_wrap_modulus(mpz_ptr modulus, std::size_t wrap)
{
    mpz_set_ui(modulus, 1);
    mpz_mul_2exp(modulus, modulus, static_cast<mp_bitcnt_t>(wrap));
    mpz_sub_ui(modulus, modulus, 1);
}

// Whether the transform must wrap a shape's product, may, or must not.
enum class Wraps { always, maybe, never };

struct Shape {
    std::size_t a_limbs;
    std::size_t b_limbs;
    std::size_t least_bits; // 0: the longer operand's bits
    Wraps wraps;
};

class WrappedMultiply : public EachMultiplier {};

TEST_P(WrappedMultiply, IsTheProductModuloTwoToTheLMinusOne)
{
    const Shape shapes[] = {{367, wrap_from_limbs, 0, Wraps::always},
                            {400, wrap_from_limbs - 1, 0, Wraps::never},
                            {1225, 500, 0, Wraps::always},
                            {1960, 800, 0, Wraps::always},
                            {7840, 3200, 0, Wraps::always},
                            {31360, 12800, 0, Wraps::always},
                            {124950, 51000, 0, Wraps::always},
                            {999, 999, 0, Wraps::maybe},
                            {3000, 3000, 0, Wraps::maybe},
                            {500, 1225, 0, Wraps::always},
                            {2000, 800, 300000, Wraps::maybe},
                            {2000, 800, 126976, Wraps::always},
                            {4096, 1700, 262144, Wraps::always}};
    gmp_randstate_t state;
    gmp_randinit_default(state);
    BigInteger a;
    BigInteger b;
    BigInteger product;
    BigInteger expected;
    BigInteger modulus;
    for (const Shape& shape : shapes) {
        for (const Fill how : {Fill::random, Fill::ones, Fill::zero_middle}) {
            fill(a.get(), shape.a_limbs, how, state);
            fill(b.get(), shape.b_limbs, how, state);
            const std::size_t longer = std::max(shape.a_limbs, shape.b_limbs) * GMP_NUMB_BITS;
            const std::size_t least = shape.least_bits == 0 ? longer : shape.least_bits;
            mpz_set_ui(product.get(), 7);
            const std::size_t wrap = wrapped_multiply(product.get(), a.get(), b.get(), least, GetParam());
            const auto where = testing::Message() << shape.a_limbs << " x " << shape.b_limbs << " limbs, at least "
                                                  << least << " bits, fill " << static_cast<int>(how);
            if (GetParam() == Multiplier::transform && shape.wraps != Wraps::maybe) {
                EXPECT_EQ(wrap != 0, shape.wraps == Wraps::always) << where;
            }
            if (wrap == 0) {
                EXPECT_EQ(mpz_cmp_ui(product.get(), 7), 0) << where << ": untouched when not wrapped";
                continue;
            }
            ASSERT_EQ(GetParam(), Multiplier::transform) << where;
            EXPECT_GE(wrap, least) << where;
            EXPECT_GE(wrap, longer) << where;
            EXPECT_EQ(wrap % GMP_NUMB_BITS, 0U) << where;
            EXPECT_LE(mpz_sizeinbase(product.get(), 2), wrap) << where;
            set_wrap_modulus(modulus.get(), wrap);
            mpz_mul(expected.get(), a.get(), b.get());
            mpz_mod(expected.get(), expected.get(), modulus.get());
            mpz_mod(product.get(), product.get(), modulus.get()); // 2^L - 1 stands for 0
            EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << where;
        }
    }
    gmp_randclear(state);
}

TEST_P(WrappedMultiply, MayBeFormedInPlace)
{
    gmp_randstate_t state;
    gmp_randinit_default(state);
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    fill(a.get(), 4000, Fill::random, state);
    fill(b.get(), 1600, Fill::random, state);
    const std::size_t wrap =
        wrapped_multiply(expected.get(), a.get(), b.get(), std::size_t{4000} * GMP_NUMB_BITS, GetParam());
    if (wrap == 0) {
        EXPECT_EQ(GetParam(), Multiplier::gmp);
    } else {
        EXPECT_EQ(wrapped_multiply(a.get(), a.get(), b.get(), std::size_t{4000} * GMP_NUMB_BITS, GetParam()), wrap);
        EXPECT_EQ(mpz_cmp(a.get(), expected.get()), 0);
    }
    gmp_randclear(state);
}

// Whether x and y agree from bit `from` on.
bool same_from(mpz_srcptr x, mpz_srcptr y, std::size_t from)
{
    BigInteger x_high;
    BigInteger y_high;
    mpz_fdiv_q_2exp(x_high.get(), x, static_cast<mp_bitcnt_t>(from));
    mpz_fdiv_q_2exp(y_high.get(), y, static_cast<mp_bitcnt_t>(from));
    return mpz_cmp(x_high.get(), y_high.get()) == 0;
}

// A factor whose transform is kept gives the products that a factor
// formed anew gives, from the bits asked for on: at the wrap it was kept
// for, at other wraps (a shorter operand, a longer wrap), and from several
// threads at once, each of which may be the one that forms it.
TEST_P(WrappedMultiply, AKeptFactorGivesTheSameProducts)
{
    struct Case {
        std::size_t a_limbs;
        std::size_t least_limbs; // the bits at least, in limbs
        std::size_t exact_from;  // the bits asked for from here on: all, or as a split asks
        [[nodiscard]] std::size_t least_bits() const { return least_limbs * GMP_NUMB_BITS; }
    };
    // b has 3200 limbs. Where the transform multiplies: 7840 and 7839 limbs
    // at their own bits take one wrap, 3300, 9000 and 12000 limbs each
    // another profile, 16000 limbs the first's profile at twice the length;
    // 40000 limbs' bits are not wrapped, nor is a 100-limb operand.
    const std::vector<Case> cases = {{7840, 7840, 0},
                                     {7840, 7840, 3200 * limb_bits + 1},
                                     {7839, 7840, 3200 * limb_bits + 1},
                                     {3300, 3300, 0},
                                     {9000, 9000, 3000 * limb_bits},
                                     {12000, 12000, 7000 * limb_bits + 13},
                                     {16000, 16000, 3200 * limb_bits},
                                     {7840, 40000, 0},
                                     {7840, 7840, 7000 * limb_bits},
                                     {100, 7840, 0},
                                     {7840, 7840, 200}};
    gmp_randstate_t state;
    gmp_randinit_default(state);
    BigInteger b;
    fill(b.get(), 3200, Fill::random, state);
    std::vector<BigInteger> operands(cases.size());
    std::vector<BigInteger> expected(cases.size());
    std::vector<std::size_t> expected_wraps(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        fill(operands[i].get(), cases[i].a_limbs, i % 3 == 2 ? Fill::ones : Fill::random, state);
        expected_wraps[i] =
            wrapped_multiply(expected[i].get(), operands[i].get(), b.get(), cases[i].least_bits(), GetParam());
    }
    gmp_randclear(state);
    const auto check = [&](WrappedFactor& factor, std::size_t i) {
        BigInteger product;
        const std::size_t wrap = wrapped_multiply(product.get(), operands[i].get(), factor, cases[i].least_bits(),
                                                  cases[i].exact_from, GetParam());
        EXPECT_EQ(wrap, expected_wraps[i]) << "case " << i;
        if (wrap != 0) {
            EXPECT_TRUE(same_from(product.get(), expected[i].get(), cases[i].exact_from)) << "case " << i;
        }
    };
    {
        WrappedFactor factor(b.get());
        for (std::size_t i = 0; i < cases.size(); ++i)
            check(factor, i);
    }
    WrappedFactor shared(b.get());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cases.size(); ++i)
        threads.emplace_back([&, i] {
            check(shared, i);
            release_multiply_tables(); // as every thread that multiplied does before it ends
        });
    for (std::thread& thread : threads)
        thread.join();
    if (GetParam() == Multiplier::transform) {
        EXPECT_EQ(expected_wraps[6], 2 * expected_wraps[0]) << "16000 limbs: twice the length";
    }
}

// A product whose bits below the ones asked for are all 0: the
// coefficients left out of the sum would have carried into the bits asked
// for, and the sum is made again with them. The operand is made so: the
// product's value modulo 2^L - 1, divided by b.
TEST_P(WrappedMultiply, KeepsTheCarryFromTheBitsNotAskedFor)
{
    if (GetParam() == Multiplier::gmp)
        GTEST_SKIP() << "GMP's products are never wrapped";
    gmp_randstate_t state;
    gmp_randinit_default(state);
    BigInteger a;
    BigInteger b;
    BigInteger product;
    BigInteger modulus;
    BigInteger inverse;
    fill(b.get(), 3200, Fill::random, state);
    fill(a.get(), 7840, Fill::random, state);
    const std::size_t wrap = wrapped_multiply(product.get(), a.get(), b.get(), 7840 * limb_bits, GetParam());
    ASSERT_NE(wrap, 0U);
    set_wrap_modulus(modulus.get(), wrap);
    ASSERT_NE(mpz_invert(inverse.get(), b.get(), modulus.get()), 0) << "b is prime to 2^L - 1";
    for (const std::size_t exact_from : {wrap * 2 / 5, wrap / 2 + 1, wrap - 100 * limb_bits - 7}) {
        BigInteger wanted;
        mpz_urandomb(wanted.get(), state, static_cast<mp_bitcnt_t>(wrap - exact_from - 1));
        mpz_mul_2exp(wanted.get(), wanted.get(), static_cast<mp_bitcnt_t>(exact_from));
        mpz_mul(a.get(), wanted.get(), inverse.get());
        mpz_mod(a.get(), a.get(), modulus.get());
        WrappedFactor factor(b.get());
        ASSERT_EQ(wrapped_multiply(product.get(), a.get(), factor, wrap, exact_from, GetParam()), wrap);
        EXPECT_TRUE(same_from(product.get(), wanted.get(), exact_from)) << "asked for from bit " << exact_from;
    }
    gmp_randclear(state);
}

// (2^L - 2)^2 = (2^L - 4) * 2^L + 4: the part past the wrap and the part
// below it add up to 2^L, which carries out and round again to 1.
TEST_P(WrappedMultiply, CarriesRoundTheWrap)
{
    if (GetParam() == Multiplier::gmp)
        GTEST_SKIP() << "GMP's products are never wrapped";
    BigInteger a;
    BigInteger product;
    std::size_t wrap = std::size_t{2048} * GMP_NUMB_BITS;
    for (int tries = 0; tries < 4; ++tries) {
        mpz_set_ui(a.get(), 1);
        mpz_mul_2exp(a.get(), a.get(), static_cast<mp_bitcnt_t>(wrap));
        mpz_sub_ui(a.get(), a.get(), 2);
        const std::size_t taken = wrapped_multiply(product.get(), a.get(), a.get(), wrap, GetParam());
        ASSERT_NE(taken, 0U) << wrap << " bits";
        if (taken == wrap)
            break;
        wrap = taken; // a longer wrap was cheaper: the operand is made that long
    }
    EXPECT_EQ(mpz_cmp_ui(product.get(), 1), 0) << "wrapped at " << wrap << " bits";
}

INSTANTIATE_TEST_SUITE_P(EachWay, WrappedMultiply, each_multiplier, multiplier_name);

} // namespace
