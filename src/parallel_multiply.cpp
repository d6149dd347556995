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

// How the operands are cut: into runs of one length, and every pair
// multiplied on its own. Operands of like size are both cut: cutting one
// alone would leave each product nearly as costly as the whole, since GMP
// cuts an unbalanced product into balanced ones. A much shorter operand
// stays whole while the longer one is cut to about its length.
struct Cut {
    std::size_t run; // limbs
    unsigned a_runs;
    unsigned b_runs;
};

// The shortest runs that make at most `pieces` pairs; one run each for a zero.
Cut choose_cut(std::size_t a_limbs, std::size_t b_limbs, unsigned pieces)
{
    const std::size_t longer = std::max(a_limbs, b_limbs);
    const std::size_t shorter = std::min(a_limbs, b_limbs);
    Cut cut{longer, 1, 1};
    if (shorter == 0)
        return cut;
    for (unsigned i = 2; i <= pieces; ++i) {
        const std::size_t run = (longer + i - 1) / i;
        const auto j = static_cast<unsigned>((shorter + run - 1) / run);
        if (std::size_t{i} * j <= pieces && run < cut.run)
            cut = a_limbs >= b_limbs ? Cut{run, i, j} : Cut{run, j, i};
    }
    return cut;
}

// Operands cut into runs of `run_bits`; pair k is run k / b_runs of a
// with run k % b_runs of b.
struct Runs {
    mpz_srcptr a;
    mpz_srcptr b;
    mp_bitcnt_t run_bits;
    unsigned b_runs;
};

// A product of runs, or a sum of them, and where its lowest bit goes.
struct Part {
    BigInteger value;
    mp_bitcnt_t offset = 0;
};

// parts[begin] = the sum of the pairs' products [begin, end), halves in
// parallel: adding every product into the whole, one after another, would
// take about as long as the products themselves.
void multiply_runs(std::vector<Part>& parts, unsigned begin, unsigned end, const Runs& runs, ThreadPool& pool)
{
    if (end - begin == 1) {
        const unsigned i = begin / runs.b_runs;
        const unsigned j = begin % runs.b_runs;
        BigInteger a_run;
        BigInteger b_run;
        bit_run(a_run.get(), runs.a, i * runs.run_bits, runs.run_bits);
        bit_run(b_run.get(), runs.b, j * runs.run_bits, runs.run_bits);
        mpz_mul(parts[begin].value.get(), a_run.get(), b_run.get());
        parts[begin].offset = (i + j) * runs.run_bits;
        return;
    }
    const unsigned middle = begin + (end - begin) / 2;
    pool.fork_join([&] { multiply_runs(parts, begin, middle, runs, pool); },
                   [&] { multiply_runs(parts, middle, end, runs, pool); });
    Part& low = parts[begin];
    Part& high = parts[middle];
    const mp_bitcnt_t offset = std::min(low.offset, high.offset);
    mpz_mul_2exp(low.value.get(), low.value.get(), low.offset - offset);
    mpz_mul_2exp(high.value.get(), high.value.get(), high.offset - offset);
    mpz_add(low.value.get(), low.value.get(), high.value.get());
    low.offset = offset;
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
    const Cut cut = choose_cut(mpz_size(a), mpz_size(b), pieces);
    if (cut.a_runs * cut.b_runs <= 1 || cut.run < 64) {
        mpz_mul(product, a, b);
        if (sign < 0)
            mpz_neg(product, product);
        return;
    }
    const Runs runs{a, b, static_cast<mp_bitcnt_t>(cut.run * GMP_NUMB_BITS), cut.b_runs};
    std::vector<Part> parts(std::size_t{cut.a_runs} * cut.b_runs);
    multiply_runs(parts, 0, cut.a_runs * cut.b_runs, runs, pool);
    mpz_swap(product, parts[0].value.get()); // the first pair's offset is 0
    if (sign < 0)
        mpz_neg(product, product);
}
