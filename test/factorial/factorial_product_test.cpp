// The product without its trailing zeros against GMP's n!, on every number
// of threads that changes how it is shared out.
#include <cstdint>

#include <gtest/gtest.h>

#include "big_integer.hpp"
#include "factorial_product.hpp"
#include "factorial_residue.hpp"

namespace {

struct ZerosCase {
    unsigned long n;
    unsigned long zeros;
};

// Failure messages show n, not the bytes of the struct.
void PrintTo(const ZerosCase& c, std::ostream* os) { *os << c.n << "!, " << c.zeros << " zeros"; }

class TrailingZeros : public testing::TestWithParam<ZerosCase> {};

TEST_P(TrailingZeros, AreTheExponentOfFive) { EXPECT_EQ(factorial_trailing_zeros(GetParam().n), GetParam().zeros); }

INSTANTIATE_TEST_SUITE_P(Table, TrailingZeros,
                         testing::Values(ZerosCase{0, 0}, ZerosCase{4, 0}, ZerosCase{5, 1}, ZerosCase{24, 4},
                                         ZerosCase{25, 6}, ZerosCase{100, 24}, ZerosCase{1000000, 249998},
                                         ZerosCase{10000000, 2499999}));

class FactorialWithoutZeros : public testing::TestWithParam<unsigned long> {};

// Small n where a prime's exponent has a single bit or none (0!, 1!, 2!),
// 5 itself, squares and powers of the small primes, a prime, and sizes
// where the products are cut among threads.
TEST_P(FactorialWithoutZeros, TimesTenToTheZerosIsTheFactorial)
{
    const unsigned long n = GetParam();
    BigInteger expected;
    mpz_fac_ui(expected.get(), n);
    for (const unsigned threads : {1U, 2U, 3U, 8U}) {
        const Computation work(threads, fastest_multiplier());
        BigInteger product;
        factorial_without_zeros(product.get(), n, work);
        BigInteger power;
        mpz_ui_pow_ui(power.get(), 10, factorial_trailing_zeros(n));
        mpz_mul(product.get(), product.get(), power.get());
        EXPECT_EQ(mpz_cmp(product.get(), expected.get()), 0) << n << "!, " << threads << " threads";
    }
}

// The residue the product is checked against, formed by its plain loop,
// against GMP's n! / 10^zeros reduced by GMP: odd and even n, and n at
// and beside the pairs the loop takes.
TEST_P(FactorialWithoutZeros, ResidueIsTheProductsModuloItsPrime)
{
    const unsigned long n = GetParam();
    BigInteger expected;
    mpz_fac_ui(expected.get(), n);
    BigInteger power;
    mpz_ui_pow_ui(power.get(), 10, factorial_trailing_zeros(n));
    mpz_divexact(expected.get(), expected.get(), power.get());
    BigInteger prime;
    mpz_import(prime.get(), 1, 1, sizeof residue_prime, 0, 0, &residue_prime);
    mpz_mod(expected.get(), expected.get(), prime.get());
    const std::uint64_t residue = factorial_residue(n, factorial_trailing_zeros(n));
    BigInteger actual;
    mpz_import(actual.get(), 1, 1, sizeof residue, 0, 0, &residue);
    EXPECT_EQ(mpz_cmp(actual.get(), expected.get()), 0) << n << "!";
}

INSTANTIATE_TEST_SUITE_P(Table, FactorialWithoutZeros,
                         testing::Values(0UL, 1UL, 2UL, 3UL, 5UL, 9UL, 25UL, 27UL, 101UL, 1024UL, 10007UL, 65536UL,
                                         100000UL, 362880UL));

} // namespace
