#include "barrett_division.hpp"

#include <cstdint>
#include <stdexcept>

#include "big_integer.hpp"
#include "parallel_multiply.hpp"

namespace {

// A quotient from the inverse is at most 2 too small; it is put right by
// whole steps, and a bound on them turns a fault into an error.
constexpr int max_corrections = 2;

// A check of quotient * divisor + remainder == y by residues modulo a prime
// below 2^32 (unsigned long's width on Windows): the remainder is formed
// from the low bits alone, so a wrong quotient would otherwise go unseen.
bool consistent(mpz_srcptr quotient, mpz_srcptr divisor, mpz_srcptr remainder, mpz_srcptr y)
{
    constexpr unsigned long prime = 4294967291UL;
    const std::uint64_t q = mpz_fdiv_ui(quotient, prime);
    const std::uint64_t d = mpz_fdiv_ui(divisor, prime);
    return (q * d % prime + mpz_fdiv_ui(remainder, prime)) % prime == mpz_fdiv_ui(y, prime);
}

} // namespace

// The estimate is at most 2 too small, whatever j, so y - quotient * F <
// 3F < 2^(f + 2). F is odd, so the inverse has exactly j + 1 bits.
void divide_with_inverse(mpz_ptr quotient, mpz_ptr remainder, mpz_srcptr y, mpz_srcptr divisor, mpz_srcptr inverse,
                         unsigned pieces, ThreadPool& pool)
{
    // Bit counts fit GMP's own type, 32 bits on Windows, far beyond 10^6!.
    const auto f = static_cast<mp_bitcnt_t>(mpz_sizeinbase(divisor, 2));
    const auto j = static_cast<mp_bitcnt_t>(mpz_sizeinbase(inverse, 2)) - 1;
    BigInteger estimate;
    {
        BigInteger top; // freed before the second multiplication
        mpz_fdiv_q_2exp(top.get(), y, f - 1);
        parallel_multiply(estimate.get(), top.get(), inverse, pieces, pool);
    }
    mpz_fdiv_q_2exp(quotient, estimate.get(), j + 1);
    correct_quotient(quotient, remainder, y, divisor, pieces, pool);
}

// y - quotient * F < 3F < 2^(f + 2): the low f + 2 bits of the product are
// all it takes.
void correct_quotient(mpz_ptr quotient, mpz_ptr remainder, mpz_srcptr y, mpz_srcptr divisor, unsigned pieces,
                      ThreadPool& pool)
{
    const auto f = static_cast<mp_bitcnt_t>(mpz_sizeinbase(divisor, 2));
    BigInteger product;
    parallel_multiply_low(product.get(), quotient, divisor, f + 2, pieces, pool);
    mpz_fdiv_r_2exp(remainder, y, f + 2);
    mpz_sub(remainder, remainder, product.get());
    mpz_fdiv_r_2exp(remainder, remainder, f + 2);
    for (int step = 0; mpz_cmp(remainder, divisor) >= 0; ++step) {
        if (step == max_corrections)
            throw std::logic_error("a quotient from the inverse is more than 2 too small");
        mpz_sub(remainder, remainder, divisor);
        mpz_add_ui(quotient, quotient, 1);
    }
    if (!consistent(quotient, divisor, remainder, y))
        throw std::logic_error("a quotient from the inverse is wrong");
}
