// Parallel decimal conversion and multiplication against GMP alone, on the
// numbers whose pieces are easy to get wrong.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decimal.hpp"
#include "parallel_multiply.hpp"

namespace {

// GMP's own digits, not through any code under test.
std::string gmp_digits(mpz_srcptr x)
{
    std::vector<char> digits(mpz_sizeinbase(x, 10) + 2);
    mpz_get_str(digits.data(), 10, x);
    return digits.data();
}

class Random {
public:
    Random() { gmp_randinit_default(state_); }
    ~Random() { gmp_randclear(state_); }
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;
    // A random number of exactly `digits` digits.
    void number(mpz_ptr x, std::size_t digits)
    {
        BigInteger low;
        mpz_ui_pow_ui(low.get(), 10, static_cast<unsigned long>(digits - 1));
        mpz_urandomm(x, state_, low.get());
        mpz_add(x, x, low.get()); // in [10^(d-1), 2 * 10^(d-1))
    }

private:
    gmp_randstate_t state_;
};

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

TEST(ParallelMultiply, MatchesOneMultiplication)
{
    Random random;
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    BigInteger product;
    const struct {
        std::size_t a_digits;
        std::size_t b_digits;
    } shapes[] = {{1, 1}, {300, 5}, {20000, 20000}, {100000, 99000}, {200000, 3000}, {7, 150000}};
    for (const auto& shape : shapes) {
        random.number(a.get(), shape.a_digits);
        random.number(b.get(), shape.b_digits);
        for (const int sign : {1, -1}) {
            if (sign < 0)
                mpz_neg(a.get(), a.get());
            mpz_mul(expected.get(), a.get(), b.get());
            // Square and other counts, so that the operands are cut into
            // as many runs each, or into different numbers of runs.
            for (const unsigned pieces : {1U, 2U, 4U, 6U, 9U, 15U, 16U}) {
                ThreadPool pool(pieces);
                parallel_multiply(product.get(), a.get(), b.get(), pieces, pool);
                EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0)
                    << (sign < 0 ? "-" : "") << shape.a_digits << " x " << shape.b_digits << " digits in " << pieces
                    << " pieces";
            }
        }
    }
    mpz_set_ui(a.get(), 0);
    ThreadPool pool(9);
    parallel_multiply(product.get(), a.get(), b.get(), 9, pool);
    EXPECT_EQ(mpz_sgn(product.get()), 0);
    parallel_multiply(product.get(), a.get(), a.get(), 9, pool);
    EXPECT_EQ(mpz_sgn(product.get()), 0) << "0 x 0";
}

// Operands whose runs of limbs are all zero somewhere: a run is read in
// place, and an empty one must come out as 0.
TEST(ParallelMultiply, OperandsWithRunsOfZeroLimbs)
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
    for (const unsigned pieces : {2U, 4U, 9U, 16U}) {
        ThreadPool pool(pieces);
        parallel_multiply(product.get(), a.get(), b.get(), pieces, pool);
        EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << pieces << " pieces";
    }
}

TEST(ParallelMultiply, LowBitsMatchOneMultiplication)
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
        for (const unsigned pieces : {1U, 3U, 4U, 8U, 16U}) {
            ThreadPool pool(pieces);
            parallel_multiply_low(product.get(), a.get(), b.get(), bits, pieces, pool);
            EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << bits << " bits in " << pieces << " pieces";
        }
    }
}

} // namespace
