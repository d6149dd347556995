// One product on several threads, against GMP's one multiplication, with
// each way of multiplying: the transform's (on FLINT's threads) where this
// CPU has it, and GMP's (cut into runs of pairs, or Toom-Cook), as on a CPU
// without it; operands of any shape and sign, runs of zero limbs, and the
// low bits alone.
#include <memory>

#include <gtest/gtest.h>

#include "big_integer.hpp"
#include "fast_multiply.hpp"
#include "multipliers.hpp"
#include "parallel_multiply.hpp"
#include "random_numbers.hpp"

namespace {

class ParallelMultiply : public EachMultiplier {
protected:
    // A computation on `threads` threads that multiplies this test's way.
    [[nodiscard]] static std::unique_ptr<Computation> computation(unsigned threads)
    {
        return std::make_unique<Computation>(threads, GetParam());
    }
};

TEST_P(ParallelMultiply, MatchesOneMultiplication)
{
    Random random;
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    BigInteger product;
    const struct {
        std::size_t a_digits;
        std::size_t b_digits;
    } shapes[] = {
        {1, 1},         {300, 5},    {20000, 20000},  {100000, 99000},
        {200000, 3000}, {7, 150000}, {330000, 320000}}; // the last of like length and 16384 limbs and more: Toom-Cook
    for (const auto& shape : shapes) {
        random.number(a.get(), shape.a_digits);
        random.number(b.get(), shape.b_digits);
        // Each sign of each operand: a negated, then b, then a back.
        for (const char* const sign : {"++", "-+", "--", "+-"}) {
            if (sign[0] != (mpz_sgn(a.get()) < 0 ? '-' : '+'))
                mpz_neg(a.get(), a.get());
            if (sign[1] != (mpz_sgn(b.get()) < 0 ? '-' : '+'))
                mpz_neg(b.get(), b.get());
            mpz_mul(expected.get(), a.get(), b.get());
            // Square and other counts, so that the operands are cut into
            // as many runs each, or into different numbers of runs.
            for (const unsigned threads : {1U, 2U, 4U, 6U, 9U, 15U, 16U}) {
                parallel_multiply(product.get(), a.get(), b.get(), threads, *computation(threads));
                EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0)
                    << sign << ": " << shape.a_digits << " x " << shape.b_digits << " digits in " << threads
                    << " threads";
            }
        }
    }
    mpz_set_ui(a.get(), 0);
    const auto nine = computation(9);
    parallel_multiply(product.get(), a.get(), b.get(), 9, *nine);
    EXPECT_EQ(mpz_sgn(product.get()), 0);
    parallel_multiply(product.get(), a.get(), a.get(), 9, *nine);
    EXPECT_EQ(mpz_sgn(product.get()), 0) << "0 x 0";
}

// Operands whose runs of limbs are all zero somewhere: a run is read in
// place, and an empty one must come out as 0.
TEST_P(ParallelMultiply, OperandsWithRunsOfZeroLimbs)
{
    Random random;
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    BigInteger product;
    random.number(a.get(), 30000);
    mpz_mul_2exp(a.get(), a.get(), mp_bitcnt_t{64} * 5000); // the low runs are zero
    random.number(b.get(), 30000);
    mpz_setbit(b.get(), mp_bitcnt_t{64} * 9000); // a zero run in the middle
    mpz_mul(expected.get(), a.get(), b.get());
    for (const unsigned threads : {2U, 4U, 9U, 16U}) {
        parallel_multiply(product.get(), a.get(), b.get(), threads, *computation(threads));
        EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << threads << " threads";
    }
}

TEST_P(ParallelMultiply, LowBitsMatchOneMultiplication)
{
    Random random;
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    BigInteger product;
    random.number(a.get(), 100000);
    random.number(b.get(), 70000);
    mpz_neg(b.get(), b.get()); // magnitudes only
    const auto a_bits = static_cast<mp_bitcnt_t>(mpz_sizeinbase(a.get(), 2));
    const auto b_bits = static_cast<mp_bitcnt_t>(mpz_sizeinbase(b.get(), 2));
    // No bits, fewer than the shorter operand, bits not a whole limb, about
    // half the product, all of it and more.
    for (const mp_bitcnt_t bits : {mp_bitcnt_t{0}, mp_bitcnt_t{1}, b_bits / 2 + 13, b_bits, a_bits + 1,
                                   (a_bits + b_bits) / 2, a_bits + b_bits, a_bits + b_bits + 64}) {
        mpz_mul(expected.get(), a.get(), b.get());
        mpz_abs(expected.get(), expected.get());
        mpz_fdiv_r_2exp(expected.get(), expected.get(), bits);
        for (const unsigned threads : {1U, 3U, 4U, 8U, 16U}) {
            parallel_multiply_low(product.get(), a.get(), b.get(), bits, threads, *computation(threads));
            EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << bits << " bits in " << threads << " threads";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, ParallelMultiply, each_multiplier, multiplier_name);

} // namespace
