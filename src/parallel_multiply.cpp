#include "parallel_multiply.hpp"

#include <algorithm>
#include <vector>

#include "big_integer.hpp"

namespace {

// Bits [from, from + count) of x.
void bit_run(mpz_ptr run, mpz_srcptr x, mp_bitcnt_t from, mp_bitcnt_t count)
{
    mpz_fdiv_q_2exp(run, x, from);
    mpz_fdiv_r_2exp(run, run, count);
}

} // namespace

void parallel_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, unsigned pieces, ThreadPool& pool)
{
    const int sign = mpz_sgn(a) * mpz_sgn(b);
    BigInteger magnitude_a;
    BigInteger magnitude_b;
    if (mpz_sgn(a) < 0) {
        mpz_neg(magnitude_a.get(), a);
        a = magnitude_a.get();
    }
    if (mpz_sgn(b) < 0) {
        mpz_neg(magnitude_b.get(), b);
        b = magnitude_b.get();
    }
    // Both operands are cut into `cuts` runs and every pair multiplied on its
    // own: cutting one alone would leave each product nearly as costly as
    // the whole, since GMP cuts an unbalanced product into balanced ones.
    unsigned cuts = 1;
    while ((cuts + 1) * (cuts + 1) <= pieces)
        ++cuts;
    const std::size_t limbs = std::max(mpz_size(a), mpz_size(b));
    if (cuts <= 1 || limbs < 64 * static_cast<std::size_t>(cuts)) {
        mpz_mul(product, a, b);
        if (sign < 0)
            mpz_neg(product, product);
        return;
    }
    const auto run_bits = static_cast<mp_bitcnt_t>((limbs + cuts - 1) / cuts * GMP_NUMB_BITS);
    std::vector<BigInteger> partial(std::size_t{cuts} * cuts);
    pool.parallel_for(0, cuts * cuts, [&](unsigned k) {
        const unsigned i = k / cuts;
        const unsigned j = k % cuts;
        BigInteger a_run;
        BigInteger b_run;
        bit_run(a_run.get(), a, i * run_bits, run_bits);
        bit_run(b_run.get(), b, j * run_bits, run_bits);
        mpz_mul(partial[k].get(), a_run.get(), b_run.get());
        mpz_mul_2exp(partial[k].get(), partial[k].get(), (i + j) * run_bits);
    });
    mpz_set_ui(product, 0);
    for (BigInteger& part : partial)
        mpz_add(product, product, part.get());
    if (sign < 0)
        mpz_neg(product, product);
}
