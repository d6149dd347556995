#include "factorial_product.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "big_integer.hpp"
#include "parallel_multiply.hpp"

namespace {

unsigned long exponent_in_factorial(unsigned long n, unsigned long prime)
{
    unsigned long exponent = 0;
    while (n >= prime) {
        n /= prime;
        exponent += n;
    }
    return exponent;
}

// composite[i] != 0 for the odd number 2i + 1 up to n: a byte each, which
// the sieve writes without reading a word first, as a bit would need.
std::vector<unsigned char> odd_composites(unsigned long n)
{
    std::vector<unsigned char> composite(n / 2 + 1, 0);
    for (unsigned long p = 3; p * p <= n; p += 2)
        if (composite[p / 2] == 0)
            for (unsigned long multiple = p * p; multiple <= n; multiple += 2 * p)
                composite[multiple / 2] = 1;
    return composite;
}

// Factors multiplied into as few limbs as hold them: the products below
// start from whole limbs instead of one small number each.
class LimbPacker {
public:
    void add(mp_limb_t factor)
    {
        mp_limb_t product = 0;
        if (__builtin_mul_overflow(current_, factor, &product)) {
            limbs_.push_back(current_);
            product = factor;
        }
        current_ = product;
    }
    std::vector<mp_limb_t> finish()
    {
        if (current_ != 1)
            limbs_.push_back(current_);
        current_ = 1;
        return std::move(limbs_);
    }

private:
    std::vector<mp_limb_t> limbs_;
    mp_limb_t current_ = 1;
};

// Runs of at most this many limbs are multiplied limb by limb.
constexpr std::size_t one_by_one_limbs = 32;

} // namespace

void multiply_limbs(mpz_ptr product, const mp_limb_t* limbs, std::size_t count, unsigned threads,
                    const Computation& work)
{
    if (count <= one_by_one_limbs) {
        std::vector<mp_limb_t> run(count + 1, 1);
        std::size_t size = 1;
        for (std::size_t i = 0; i < count; ++i) {
            const mp_limb_t carry = mpn_mul_1(run.data(), run.data(), static_cast<mp_size_t>(size), limbs[i]);
            if (carry != 0)
                run[size++] = carry;
        }
        mpz_t view;
        mpz_set(product, mpz_roinit_n(view, run.data(), static_cast<mp_size_t>(size)));
        work.advance(count);
        return;
    }
    BigInteger low;
    BigInteger high;
    const std::size_t half = count / 2;
    const auto low_half = [&](unsigned share) { multiply_limbs(low.get(), limbs, half, share, work); };
    const auto high_half = [&](unsigned share) { multiply_limbs(high.get(), limbs + half, count - half, share, work); };
    work.shares_or_in_turn(threads, low_half, high_half);
    parallel_multiply(product, low.get(), high.get(), threads, work);
}

std::vector<std::vector<mp_limb_t>> primes_by_exponent_bit(unsigned long n)
{
    std::vector<LimbPacker> packers;
    const std::vector<unsigned char> composite = odd_composites(n);
    for (unsigned long p = 3; p <= n; p += 2) {
        if (composite[p / 2] != 0 || p == 5)
            continue;
        unsigned long exponent = exponent_in_factorial(n, p);
        for (std::size_t bit = 0; exponent != 0; ++bit, exponent >>= 1) {
            if (bit == packers.size())
                packers.emplace_back();
            if ((exponent & 1) != 0)
                packers[bit].add(p);
        }
    }
    std::vector<std::vector<mp_limb_t>> bits(packers.size());
    std::transform(packers.begin(), packers.end(), bits.begin(), [](LimbPacker& packer) { return packer.finish(); });
    return bits;
}

namespace {

// result = the product of Q_j^(2^(j - begin)) for the bits j in [begin,
// end): from the top bit down, R = R^2 * Q_j.
void chain(mpz_ptr result, std::vector<BigInteger>& products, std::size_t begin, std::size_t end, unsigned threads,
           const Computation& work)
{
    mpz_set_ui(result, 1);
    BigInteger square;
    for (std::size_t j = end; j-- > begin;) {
        parallel_multiply(square.get(), result, result, threads, work);
        parallel_multiply(result, square.get(), products[j].get(), threads, work);
        free_limbs(products[j].get()); // Q_j, once multiplied in
        work.advance(mpz_size(result));
    }
}

} // namespace

unsigned long factorial_trailing_zeros(unsigned long n) { return exponent_in_factorial(n, 5); }

std::uint64_t chain_work(const std::vector<std::uint64_t>& lengths, std::size_t folded)
{
    // R's length after each step of a chain over bits [begin, end), summed,
    // and R's own at its end.
    const auto chain = [&](std::size_t begin, std::size_t end, std::uint64_t& summed) {
        std::uint64_t last = 0;
        for (std::size_t j = end; j-- > begin;) {
            last = 2 * last + lengths[j];
            summed += last;
        }
        return last;
    };
    std::uint64_t summed = 0;
    std::uint64_t square = chain(folded, lengths.size(), summed);
    const std::uint64_t low = chain(0, folded, summed);
    for (std::size_t j = 0; j < folded; ++j) {
        square *= 2;
        summed += square;
    }
    return summed + square + low;
}

std::uint64_t factor_limbs(const std::vector<std::vector<mp_limb_t>>& bits)
{
    return std::accumulate(
        bits.begin(), bits.end(), std::uint64_t{0},
        [](std::uint64_t limbs, const std::vector<mp_limb_t>& factors) { return limbs + factors.size(); });
}

unsigned long factorial_twos(unsigned long n) { return exponent_in_factorial(n, 2) - factorial_trailing_zeros(n); }

void factorial_without_zeros(mpz_ptr result, unsigned long n, const Computation& work, ProgressRange progress)
{
    const std::vector<std::vector<mp_limb_t>> bits = primes_by_exponent_bit(n);
    std::vector<BigInteger> products(bits.size());
    const unsigned threads = work.threads();
    const unsigned factors_done = progress.first + (progress.last - progress.first) / 4;
    work.begin_stage(progress.first, factors_done, factor_limbs(bits));
    if (!bits.empty())
        for_each_bit(0, bits.size(), threads, work, [&](std::size_t j, unsigned share) {
            multiply_limbs(products[j].get(), bits[j].data(), bits[j].size(), share, work);
        });
    // The odd part is the product of Q_j^(2^j): H^(2^f) * L, for H the
    // chain of the bits from f = folded_bits up and L that of the bits below.
    const std::size_t folded = std::min(folded_bits, bits.size());
    std::vector<std::uint64_t> lengths(products.size());
    std::transform(products.begin(), products.end(), lengths.begin(),
                   [](const BigInteger& product) { return mpz_size(product.get()); });
    work.begin_stage(factors_done, progress.last, chain_work(lengths, folded));
    // One after the other, each product on all the threads: side by side,
    // each on half of them, they ended no sooner where the reciprocal
    // beside them takes threads, and a second thread's scratch stayed beside
    // the root's products.
    BigInteger low;
    chain(low.get(), products, 0, folded, threads, work);
    chain(result, products, folded, bits.size(), threads, work);
    BigInteger square;
    for (std::size_t j = 0; j < folded; ++j) {
        parallel_multiply(square.get(), result, result, threads, work);
        mpz_swap(square.get(), result);
        work.advance(mpz_size(result));
    }
    parallel_multiply(square.get(), result, low.get(), threads, work);
    mpz_swap(square.get(), result);
    work.advance(mpz_size(result));
    mpz_mul_2exp(result, result, factorial_twos(n));
}
