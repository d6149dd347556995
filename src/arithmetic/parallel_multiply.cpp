#include "parallel_multiply.hpp"

#include <algorithm>
#include <vector>

#include "big_integer.hpp"
#include "fast_multiply.hpp"
#include "limb_run.hpp"
#include "toom_multiply.hpp"

namespace {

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

// The shortest runs that make at most `threads` pairs that count: those
// that reach below limb `low_limbs`; one run each for a zero.
Cut choose_cut(std::size_t a_limbs, std::size_t b_limbs, unsigned threads, std::size_t low_limbs)
{
    const std::size_t longer = std::max(a_limbs, b_limbs);
    const std::size_t shorter = std::min(a_limbs, b_limbs);
    Cut cut{longer, 1, 1};
    if (shorter == 0)
        return cut;
    for (unsigned i = 2; i <= threads; ++i) {
        const std::size_t run = (longer + i - 1) / i;
        const auto j = static_cast<unsigned>((shorter + run - 1) / run);
        std::size_t counted = 0;
        for (unsigned k = 0; k < i; ++k)
            for (unsigned l = 0; l < j; ++l)
                counted += (k + l) * run < low_limbs ? 1 : 0;
        if (counted <= threads && run < cut.run)
            cut = a_limbs >= b_limbs ? Cut{run, i, j} : Cut{run, j, i};
    }
    return cut;
}

// Operands cut into runs of `run` limbs; pair k is run k / b_runs of a
// with run k % b_runs of b. Pairs from limb `low_limbs` up are left out.
struct Runs {
    mpz_srcptr a;
    mpz_srcptr b;
    std::size_t run;
    unsigned b_runs;
    std::size_t low_limbs;
};

// A product of runs, or a sum of them, and where its lowest bit goes.
struct Part {
    BigInteger value;
    mp_bitcnt_t offset = 0;
};

// parts[0] = the sum of the pairs' products, the pairs and the sums of
// halves side by side: adding every product into the whole, one after
// another, would take about as long as the products themselves.
void multiply_runs(std::vector<Part>& parts, const Runs& runs, const Computation& work)
{
    const auto pair = [&](std::size_t k) {
        const std::size_t i = k / runs.b_runs;
        const std::size_t j = k % runs.b_runs;
        parts[k].offset = static_cast<mp_bitcnt_t>((i + j) * runs.run * GMP_NUMB_BITS);
        if ((i + j) * runs.run >= runs.low_limbs)
            return; // the product has no bit below the limit: it stays 0
        mpz_t a_run;
        mpz_t b_run;
        multiply(parts[k].value.get(), limb_run(a_run, runs.a, i * runs.run, runs.run),
                 limb_run(b_run, runs.b, j * runs.run, runs.run), work.multiplier(), work.scratch());
    };
    const auto add_halves = [&](std::size_t begin, std::size_t middle) {
        Part& low = parts[begin];
        Part& high = parts[middle];
        const mp_bitcnt_t offset = std::min(low.offset, high.offset);
        mpz_mul_2exp(low.value.get(), low.value.get(), low.offset - offset);
        mpz_mul_2exp(high.value.get(), high.value.get(), high.offset - offset);
        mpz_add(low.value.get(), low.value.get(), high.value.get());
        low.offset = offset;
    };
    fork_halves(work, 0, parts.size(), pair, add_halves);
}

// Whole products of operands at least this long, and of like length, go to
// Toom-Cook from toom_from_threads on: pairing runs would cost several times the
// work there. Below it, Toom-Cook's evaluations and interpolation, on
// one thread, cost more than the pairs it saves (doc/performance.md).
constexpr std::size_t toom_limbs = 1 << 14;
// More parts mean more products at once and more of the linear work that
// holds the threads back; beyond 4 they did not pay (doc/performance.md).
constexpr unsigned toom_most_parts = 4;

// With the transform, a product of fewer limbs than this in all takes one
// thread: it is over in about the time that waking the transform's
// threads, or the pool's for runs of it, takes on a virtual machine's
// CPUs, so that more threads made it slower (doc/performance.md).
constexpr std::size_t threaded_transform_from_limbs = 8000;

bool suits_toom(std::size_t a_limbs, std::size_t b_limbs, std::size_t low_limbs, unsigned threads)
{
    const std::size_t shorter = std::min(a_limbs, b_limbs);
    const std::size_t longer = std::max(a_limbs, b_limbs);
    return threads >= toom_from_threads && shorter >= toom_limbs && 2 * longer <= 3 * shorter &&
           low_limbs >= a_limbs + b_limbs;
}

// product = |a| * |b| mod 2^(low_limbs * GMP_NUMB_BITS), on the pool.
void multiply_magnitudes(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t low_limbs, unsigned threads,
                         const Computation& work)
{
    const bool square = a == b; // kept through the views, for squaring's sake
    mpz_t a_low;
    mpz_t b_low;
    a = limb_run(a_low, a, 0, low_limbs);
    b = square ? a : limb_run(b_low, b, 0, low_limbs);
    if (work.multiplier() == Multiplier::transform && mpz_size(a) + mpz_size(b) < threaded_transform_from_limbs)
        threads = 1;
    if (work.multiplier() == Multiplier::transform && transform_pays(mpz_size(a), mpz_size(b))) {
        // The transform's threads share one transform: cut into pieces,
        // the operands would cost nearly a whole transform each.
        multiply_on_transform_threads(product, a, b, work.multiplier(), threads, work.scratch());
        return;
    }
    if (suits_toom(mpz_size(a), mpz_size(b), low_limbs, threads)) {
        // 2k - 1 products for the threads: 5 on 5 or 6, 7 on 8 and more.
        toom_multiply(product, a, b, std::min((threads + 1) / 2, toom_most_parts), work);
        return;
    }
    const Cut cut = choose_cut(mpz_size(a), mpz_size(b), threads, low_limbs);
    // Runs shorter than this many limbs make products too small for the
    // shifts and sums that put them together to pay.
    constexpr std::size_t shortest_run = 64;
    if (cut.a_runs * cut.b_runs <= 1 || cut.run < shortest_run) {
        multiply(product, a, b, work.multiplier(), work.scratch());
        return;
    }
    std::vector<Part> parts(std::size_t{cut.a_runs} * cut.b_runs);
    multiply_runs(parts, Runs{a, b, cut.run, cut.b_runs, low_limbs}, work);
    mpz_swap(product, parts[0].value.get()); // the first pair's offset is 0
}

} // namespace

void parallel_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, unsigned threads, const Computation& work)
{
    work.checkpoint();
    const int sign = mpz_sgn(a) * mpz_sgn(b);
    multiply_magnitudes(product, a, b, mpz_size(a) + mpz_size(b), threads, work);
    if (sign < 0)
        mpz_neg(product, product);
}

void parallel_multiply_low(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, mp_bitcnt_t bits, unsigned threads,
                           const Computation& work)
{
    work.checkpoint();
    multiply_magnitudes(product, a, b, (bits + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS, threads, work);
    mpz_fdiv_r_2exp(product, product, bits);
}
