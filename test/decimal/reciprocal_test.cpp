// Newton's reciprocal against its contract, from sizes GMP's division forms
// alone to ones that take several iterations, on one thread and several.
#include <atomic>
#include <utility>

#include <gtest/gtest.h>

#include "big_integer.hpp"
#include "reciprocal.hpp"

namespace {

struct ReciprocalCase {
    std::size_t exponent;
    std::size_t extra_bits; // the shift beyond the bits of 5^exponent
};

class Reciprocal : public testing::TestWithParam<ReciprocalCase> {};

// |reciprocal * 5^e - 2^shift| < 2 * 5^e.
TEST_P(Reciprocal, IsWithinTwoOfTheTrueOne)
{
    const ReciprocalCase& c = GetParam();
    const std::size_t exponent = c.exponent;
    BigInteger power;
    mpz_ui_pow_ui(power.get(), 5, static_cast<unsigned long>(exponent));
    const std::size_t shift = mpz_sizeinbase(power.get(), 2) + c.extra_bits;
    // On the whole pool, and on a share of it, as beside a product.
    for (const auto& [threads, share] : {std::pair{1U, 1U}, std::pair{3U, 3U}, std::pair{8U, 8U}, std::pair{8U, 4U}}) {
        const Computation work(threads, fastest_multiplier());
        BigInteger reciprocal;
        const std::atomic<unsigned> share_threads{share};
        form_reciprocal(reciprocal.get(), power.get(), shift, share_threads, work);
        BigInteger error;
        mpz_mul(error.get(), reciprocal.get(), power.get());
        BigInteger scale;
        mpz_setbit(scale.get(), static_cast<mp_bitcnt_t>(shift));
        mpz_sub(error.get(), error.get(), scale.get());
        mpz_abs(error.get(), error.get());
        BigInteger bound;
        mpz_mul_2exp(bound.get(), power.get(), 1);
        EXPECT_LT(mpz_cmp(error.get(), bound.get()), 0)
            << "5^" << exponent << ", shift " << shift << ", " << share << " of " << threads << " threads";
    }
}

// Precisions below the first iteration, just past it, and several
// iterations deep; 5^e shorter than the precision, and longer.
INSTANTIATE_TEST_SUITE_P(Sizes, Reciprocal,
                         testing::Values(ReciprocalCase{1, 0}, ReciprocalCase{19, 64}, ReciprocalCase{4864, 60000},
                                         ReciprocalCase{4864, 70000}, ReciprocalCase{100000, 140000},
                                         ReciprocalCase{300000, 1000000}, ReciprocalCase{1000000, 300000}));

} // namespace
