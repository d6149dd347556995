#include "decimal_factorial.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "big_integer.hpp"
#include "factorial_product.hpp"
#include "timeline.hpp"

namespace {

// The work a product counts: thousandths of a digit of log10 of what it
// makes, so that the chain's sums of lengths hold for its first numbers of
// a few digits too, whose powers whole digits would count several times over.
constexpr double units_per_digit = 1000;

std::uint64_t units_of(const DecimalLimbs& x)
{
    if (x.empty())
        return 0;
    const double top = std::log10(static_cast<double>(x.back()) + 0.5);
    return static_cast<std::uint64_t>(units_per_digit *
                                      (top + static_cast<double>(decimal_limb_digits * (x.size() - 1))));
}

// Runs of at most this many limbs of factors (about 16000 bits) are
// multiplied in binary and converted by GMP, whose conversion of such a
// run takes a fraction of a millisecond; the products above them are long
// enough for the transform. A first choice, not tuned by measurement.
constexpr std::size_t binary_run_limbs = 256;

// product = limbs[0] * ... * limbs[count - 1] in base 10^19, halves side
// by side on up to `threads`.
void decimal_product_of(DecimalLimbs& product, const mp_limb_t* limbs, std::size_t count, unsigned threads,
                        const Computation& work)
{
    if (count <= binary_run_limbs) {
        BigInteger binary;
        multiply_limbs(binary.get(), limbs, count, 1, work);
        product = decimal_limbs_of(binary.get());
        return;
    }
    DecimalLimbs low;
    DecimalLimbs high;
    const std::size_t half = count / 2;
    const auto low_half = [&](unsigned share) { decimal_product_of(low, limbs, half, share, work); };
    const auto high_half = [&](unsigned share) { decimal_product_of(high, limbs + half, count - half, share, work); };
    work.shares_or_in_turn(threads, low_half, high_half);
    decimal_multiply(product, low, high, threads, work);
}

// result = the product of Q_j^(2^(j - begin)) for the bits j in [begin,
// end): from the top bit down, R = R^2 * Q_j.
void chain(DecimalLimbs& result, std::vector<DecimalLimbs>& products, std::size_t begin, std::size_t end,
           unsigned threads, const Computation& work)
{
    result = {1};
    for (std::size_t j = end; j-- > begin;) {
        const std::uint64_t square = 2 * units_of(result);
        decimal_multiply(result, result, result, threads, work);
        decimal_multiply(result, result, products[j], threads, work, square + units_of(products[j]));
        DecimalLimbs().swap(products[j]); // Q_j, once multiplied in
    }
}

// 2^exponent, by squares from its top bit down.
DecimalLimbs power_of_two(std::uint64_t exponent, unsigned threads, const Computation& work)
{
    DecimalLimbs power{1};
    for (unsigned bit = 64; bit-- > 0;) { // all 64 bits: unsigned long has 32 on Windows
        decimal_multiply(power, power, power, threads, work);
        if (((exponent >> bit) & 1) != 0)
            decimal_multiply_small(power, 2);
    }
    return power;
}

} // namespace

DecimalLimbs decimal_factorial_without_zeros(unsigned long n, const Computation& work, ProgressRange progress)
{
    const std::vector<std::vector<mp_limb_t>> bits = primes_by_exponent_bit(n);
    std::vector<DecimalLimbs> products(bits.size());
    const unsigned threads = work.threads();
    const unsigned factors_done = progress.first + (progress.last - progress.first) / 4;
    work.begin_stage(progress.first, factors_done, factor_limbs(bits));
    if (!bits.empty()) {
        const Timeline::Span span(work.timeline(), "factors");
        for_each_bit(0, bits.size(), threads, work, [&](std::size_t j, unsigned share) {
            decimal_product_of(products[j], bits[j].data(), bits[j].size(), share, work);
        });
    }
    const std::size_t folded = std::min(folded_bits, bits.size());
    std::vector<std::uint64_t> lengths(products.size());
    std::transform(products.begin(), products.end(), lengths.begin(), units_of);
    work.begin_stage(factors_done, progress.last, chain_work(lengths, folded));
    // H^(2^folded_bits) * (L * 2^twos), the two factors side by side: each
    // product takes about three threads (one per prime) for most of its
    // time, and H's squares, the larger work, take the larger share.
    DecimalLimbs low;
    DecimalLimbs result;
    const auto low_factor = [&](unsigned share) {
        const Timeline::Span span(work.timeline(), "low chain");
        chain(low, products, 0, folded, share, work);
        decimal_multiply(low, low, power_of_two(factorial_twos(n), share, work), share, work);
    };
    const auto high_factor = [&](unsigned share) {
        {
            const Timeline::Span span(work.timeline(), "high chain");
            chain(result, products, folded, bits.size(), share, work);
        }
        for (std::size_t j = 0; j < folded; ++j) {
            const Timeline::Span span(work.timeline(), "square", static_cast<int>(j));
            decimal_multiply(result, result, result, share, work, 2 * units_of(result));
        }
    };
    if (threads >= 2) {
        const unsigned low_share = std::max(threads / 3, 1U);
        work.fork_join([&] { high_factor(threads - low_share); }, [&] { low_factor(low_share); });
    } else {
        low_factor(1);
        high_factor(1);
    }
    const Timeline::Span span(work.timeline(), "last product");
    decimal_multiply(result, result, low, threads, work, units_of(result) + units_of(low));
    return result;
}
