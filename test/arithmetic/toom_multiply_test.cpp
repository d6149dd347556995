// Toom-Cook products against GMP's one multiplication, for every number of
// parts, on operands of like and of unlike length, and with pieces that are
// zero (the coefficients from them are 0, and nothing may be lost there).
#include <gtest/gtest.h>

#include "big_integer.hpp"
#include "random_numbers.hpp"
#include "toom_multiply.hpp"

namespace {

TEST(ToomMultiply, MatchesOneMultiplication)
{
    Random random;
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    BigInteger product;
    const struct {
        std::size_t a_digits;
        std::size_t b_digits;
    } shapes[] = {{1, 1}, {1000, 1000}, {300000, 300000}, {300000, 200001}, {150000, 300000}, {50, 90000}};
    const Computation work(4, fastest_multiplier());
    for (const auto& shape : shapes) {
        random.number(a.get(), shape.a_digits);
        random.number(b.get(), shape.b_digits);
        mpz_mul(expected.get(), a.get(), b.get());
        for (unsigned parts = 2; parts <= 8; ++parts) {
            toom_multiply(product.get(), a.get(), b.get(), parts, work);
            EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0)
                << shape.a_digits << " x " << shape.b_digits << " digits in " << parts << " parts";
        }
    }
}

// 2^k - 1 (every piece all ones) squared, and numbers whose middle pieces
// are zero, on one thread and many.
TEST(ToomMultiply, ExtremePieces)
{
    BigInteger a;
    BigInteger b;
    BigInteger expected;
    BigInteger product;
    for (const unsigned threads : {1U, 15U}) {
        const Computation work(threads, fastest_multiplier());
        mpz_setbit(a.get(), 640000);
        mpz_sub_ui(a.get(), a.get(), 1);
        mpz_set(b.get(), a.get());
        mpz_mul(expected.get(), a.get(), b.get());
        for (unsigned parts = 2; parts <= 8; ++parts) {
            toom_multiply(product.get(), a.get(), b.get(), parts, work);
            EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << "all ones, " << parts << " parts";
        }
        mpz_set_ui(a.get(), 0);
        mpz_setbit(a.get(), 700000);
        mpz_add_ui(a.get(), a.get(), 12345);
        mpz_mul(expected.get(), a.get(), b.get());
        for (unsigned parts = 2; parts <= 8; ++parts) {
            toom_multiply(product.get(), a.get(), b.get(), parts, work);
            EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << "zero middle, " << parts << " parts";
        }
        mpz_set_ui(a.get(), 0);
        toom_multiply(product.get(), a.get(), b.get(), 4, work);
        EXPECT_EQ(mpz_sgn(product.get()), 0) << "0 x b";
    }
}

} // namespace
