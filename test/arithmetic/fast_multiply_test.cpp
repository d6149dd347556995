// Each way of multiplying against GMP's mpz_mul: around the lengths where
// the transform and its lean form take over, of unequal lengths, squares,
// a product written over an operand, zero limbs in the middle, all-ones
// limbs, each sign.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "big_integer.hpp"
#include "fast_multiply.hpp"
#include "multipliers.hpp"
#include "parallel_multiply.hpp"

namespace {

using FastMultiply = EachMultiplier;

// small_top: a top limb of 1, so that a product of two such leaves its
// top limb 0.
enum class Limbs { random, all_ones, zeros_in_the_middle, small_top };

// A number of `limbs` limbs of the given kind, the same in every run.
void make_number(mpz_ptr x, std::size_t limbs, Limbs kind, gmp_randstate_t random)
{
    const auto bits = static_cast<mp_bitcnt_t>(limbs * GMP_NUMB_BITS);
    if (kind == Limbs::all_ones) {
        mpz_set_ui(x, 1);
        mpz_mul_2exp(x, x, bits);
        mpz_sub_ui(x, x, 1);
        return;
    }
    if (kind == Limbs::small_top) {
        mpz_urandomb(x, random, bits - GMP_NUMB_BITS);
        mpz_setbit(x, bits - GMP_NUMB_BITS);
        return;
    }
    mpz_urandomb(x, random, bits);
    mpz_setbit(x, bits - 1); // exactly `limbs` limbs
    if (kind == Limbs::zeros_in_the_middle && limbs >= 4) {
        BigInteger mask; // clears the limbs of the second quarter
        mpz_set_ui(mask.get(), 1);
        mpz_mul_2exp(mask.get(), mask.get(), bits / 4);
        mpz_sub_ui(mask.get(), mask.get(), 1);
        mpz_mul_2exp(mask.get(), mask.get(), bits / 4);
        mpz_com(mask.get(), mask.get());
        mpz_and(x, x, mask.get());
    }
}

TEST_P(FastMultiply, MatchesMpzMul)
{
    gmp_randstate_t random;
    gmp_randinit_default(random);
    constexpr std::size_t t = transform_from_limbs;
    // Unbalanced: the transform from u limbs where the longer is half as long again.
    constexpr std::size_t u = transform_unbalanced_from_limbs;
    // The lean product on one thread, from a product of this many limbs.
    constexpr std::size_t lean = lean_from_limbs;
    const struct {
        std::size_t a_limbs;
        std::size_t b_limbs;
    } shapes[] = {{1, 1},
                  {t - 1, t - 1},
                  {t - 1, t},
                  {t, t},
                  {t + 1, t},
                  {100000, t - 1},
                  {100000, t},
                  {t, 100000},
                  {30000, 29000},
                  {150000, 150000},
                  {150000, 149999},
                  {3 * u / 2, u},
                  {3 * u / 2 - 1, u},
                  {u, 3 * u / 2},
                  {3 * u / 2, u - 1},
                  {20000, u},
                  {20000, u - 1},
                  {u, 20000},
                  // Around the lean product's length, balanced and not.
                  {lean / 2, lean / 2 - 1},
                  {lean / 2, lean / 2},
                  {lean - 3000, 2999},
                  {lean - 3000, 3000},
                  {3000, lean - 3000}};
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    BigInteger product;
    for (const auto& shape : shapes) {
        for (const Limbs kind : {Limbs::random, Limbs::all_ones, Limbs::zeros_in_the_middle, Limbs::small_top}) {
            make_number(a.get(), shape.a_limbs, kind, random);
            make_number(b.get(), shape.b_limbs, kind == Limbs::all_ones ? Limbs::random : kind, random);
            for (const bool negative : {false, true}) {
                if (negative)
                    mpz_neg(a.get(), a.get());
                mpz_mul(expected.get(), a.get(), b.get());
                multiply(product.get(), a.get(), b.get(), GetParam());
                EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0)
                    << shape.a_limbs << " x " << shape.b_limbs << " limbs, kind " << static_cast<int>(kind)
                    << (negative ? ", a negative" : "");
            }
        }
    }
    gmp_randclear(random);
}

TEST_P(FastMultiply, SquaresZerosAndProductsOverAnOperand)
{
    gmp_randstate_t random;
    gmp_randinit_default(random);
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    for (const std::size_t limbs :
         {transform_from_limbs - 1, transform_from_limbs, std::size_t{60000}, lean_from_limbs / 2}) {
        make_number(a.get(), limbs, Limbs::random, random);
        make_number(b.get(), limbs + 7, Limbs::random, random);
        mpz_mul(expected.get(), a.get(), a.get());
        BigInteger square;
        multiply(square.get(), a.get(), a.get(), GetParam());
        EXPECT_EQ(mpz_cmp(square.get(), expected.get()), 0) << limbs << " limbs squared";

        mpz_mul(expected.get(), a.get(), b.get());
        BigInteger over_a;
        mpz_set(over_a.get(), a.get());
        multiply(over_a.get(), over_a.get(), b.get(), GetParam());
        EXPECT_EQ(mpz_cmp(over_a.get(), expected.get()), 0) << limbs << " limbs, written over a";
        BigInteger over_b;
        mpz_set(over_b.get(), b.get());
        multiply(over_b.get(), a.get(), over_b.get(), GetParam());
        EXPECT_EQ(mpz_cmp(over_b.get(), expected.get()), 0) << limbs << " limbs, written over b";

        mpz_mul(expected.get(), a.get(), a.get());
        BigInteger in_place;
        mpz_set(in_place.get(), a.get());
        multiply(in_place.get(), in_place.get(), in_place.get(), GetParam());
        EXPECT_EQ(mpz_cmp(in_place.get(), expected.get()), 0) << limbs << " limbs squared in place";
    }
    BigInteger zero;
    BigInteger product;
    multiply(product.get(), zero.get(), a.get(), GetParam());
    EXPECT_EQ(mpz_sgn(product.get()), 0);
    gmp_randclear(random);
}

// A thread that gives its scratch back after each product, as on several
// threads: products after a larger one, and a larger one after those, as
// exact as with the scratch kept.
TEST_P(FastMultiply, GivingTheScratchBackKeepsEveryProductExact)
{
    gmp_randstate_t random;
    gmp_randinit_default(random);
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    BigInteger product;
    for (const std::size_t limbs : {std::size_t{200000}, std::size_t{1200}, std::size_t{200000}, std::size_t{40000}}) {
        for (const Scratch scratch : {Scratch::given_back, Scratch::kept}) {
            make_number(a.get(), limbs, Limbs::random, random);
            make_number(b.get(), limbs / 2 + 3, Limbs::zeros_in_the_middle, random);
            mpz_mul(expected.get(), a.get(), b.get());
            multiply(product.get(), a.get(), b.get(), GetParam(), scratch);
            EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0)
                << limbs << " limbs, scratch " << (scratch == Scratch::kept ? "kept" : "given back");
            multiply_on_transform_threads(product.get(), a.get(), a.get(), GetParam(), 4, scratch);
            mpz_mul(expected.get(), a.get(), a.get());
            EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << limbs << " limbs squared on 4 threads";
        }
        // All of it given back between phases, and made anew by the next product.
        give_back_multiply_scratch(GetParam());
        multiply(product.get(), a.get(), a.get(), GetParam());
        EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << limbs << " limbs squared after the scratch went";
    }
    // A thread that never multiplied has nothing to give back.
    std::thread([&] { give_back_multiply_scratch(GetParam()); }).join();
    gmp_randclear(random);
}

// The pieces of one product on the pool's threads, each by this way of
// multiplying: every thread count from 1 to 16, Toom-Cook's included.
TEST_P(FastMultiply, OnThePoolMatchesMpzMul)
{
    gmp_randstate_t random;
    gmp_randinit_default(random);
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    BigInteger product;
    make_number(a.get(), 70000, Limbs::zeros_in_the_middle, random);
    make_number(b.get(), 50000, Limbs::random, random);
    mpz_mul(expected.get(), a.get(), b.get());
    for (unsigned threads = 1; threads <= 16; ++threads) {
        const Computation work(threads, GetParam());
        parallel_multiply(product.get(), a.get(), b.get(), threads, work);
        EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << threads << " threads";
    }
    gmp_randclear(random);
}

INSTANTIATE_TEST_SUITE_P(Ways, FastMultiply, testing::Values(Multiplier::gmp, Multiplier::transform), multiplier_name);

} // namespace
