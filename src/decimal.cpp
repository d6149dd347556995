#include "decimal.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "parallel_multiply.hpp"
#include "reciprocal.hpp"

static_assert(GMP_NUMB_BITS == 64, "a chunk of 19 digits is one limb's product with 10^19");

namespace {

constexpr mp_limb_t chunk_scale = 10000000000000000000ULL; // 10^19

// Every fraction the tree stores exceeds the true one by less than this
// many units of its last bit (doc/conversion.md).
constexpr mp_limb_t error_bound = 3;

// The digits are checked against the number modulo 10^9 - 1, where every
// 10^9 is 1: a cheap sum that any wrong digit changes. It fits in the
// unsigned long that GMP's remainder by a small number takes on every
// platform.
constexpr unsigned long check_modulus = 999999999;

// 10^(k mod 9) mod check_modulus, for the chunk k chunks from the end: 10^19 is 10 mod 10^9 - 1.
mp_limb_t chunk_weight(std::size_t chunks_after)
{
    mp_limb_t weight = 1;
    for (std::size_t i = chunks_after % 9; i > 0; --i)
        weight *= 10;
    return weight;
}

// Leaves of about 5000 digits: a leaf's cost grows with the square of its
// size, a level's with its size times a logarithm; here the two meet.
constexpr std::size_t default_leaf_chunks = 256;

// More than the bits of 5^digits: log2(5) to double precision, whose error
// over any width in range is far below the margin of 1.
std::size_t five_bits_bound(std::size_t digits)
{
    return static_cast<std::size_t>(std::ceil(static_cast<double>(digits) * 2.321928094887362)) + 1;
}

// Frees x's limbs at once, leaving 0: a number is let go as soon as its
// halves hold it, so that the whole tree is never live at once.
void free_limbs(mpz_ptr x)
{
    BigInteger empty;
    mpz_swap(x, empty.get());
}

// x = (x >> shift) + add, mod 2^bits: a fraction cut to fewer bits and
// rounded up, a carry out of the top wrapping round as fractions do.
void cut_up(mpz_ptr x, mpz_srcptr from, mp_bitcnt_t shift, unsigned long add, mp_bitcnt_t bits)
{
    mpz_fdiv_q_2exp(x, from, shift);
    mpz_add_ui(x, x, add);
    mpz_fdiv_r_2exp(x, x, bits);
}

// The 19 digits of value < 10^19 at out.
void write_chunk(mp_limb_t value, char* out)
{
    for (std::size_t i = chunk_digits; i-- > 0; value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
}

// Whether the fraction z[0, n) left after a chunk is below error_bound *
// 10^19 units: then the true fraction may lie on the other side of a digit
// boundary, and the chunk's digits are in doubt. 3 * 10^19 is 2^64 plus
// what the product wraps to.
bool too_close(const mp_limb_t* z, std::size_t n)
{
    constexpr mp_limb_t bound_high = 1;
    constexpr mp_limb_t bound_low = error_bound * chunk_scale;
    for (std::size_t i = n; i-- > 2;)
        if (z[i] != 0)
            return false;
    if (n < 2)
        return true;
    return z[1] < bound_high || (z[1] == bound_high && z[0] < bound_low);
}

class Converter {
public:
    Converter(const DecimalScale& scale, ThreadPool& pool, char* digits)
        : plan_(scale.plan()), scale_(scale), pool_(pool), digits_(digits)
    {
    }

    // The digits written so far, modulo check_modulus.
    [[nodiscard]] unsigned long residue() const { return static_cast<unsigned long>(residues_.load() % check_modulus); }

    // The digits of the node of `chunks` chunks at `level` from its fraction
    // z of `bits` bits, into their place `first_chunk` chunks in; `last`
    // for the node that ends the number. z is used up. False when some
    // digit is in doubt.
    bool convert(mpz_ptr z, std::size_t chunks, unsigned level, std::size_t bits, std::size_t first_chunk, bool last,
                 unsigned threads)
    {
        if (level == 0)
            return leaf(z, chunks, first_chunk, last);
        const std::size_t high_chunks = plan_.leaf_chunks << (level - 1);
        if (chunks <= high_chunks)
            return convert(z, chunks, level - 1, bits, first_chunk, last, threads);
        const std::size_t high_bits = plan_.precision(high_chunks, level - 1);
        const std::size_t low_bits = plan_.precision(chunks - high_chunks, level - 1);
        BigInteger high;
        BigInteger low;
        const mp_bitcnt_t low_shift = split(z, bits, high.get(), high_bits, low.get(), low_bits, level);
        bool high_sure = false;
        bool low_sure = false;
        const auto convert_high = [&](unsigned share) {
            high_sure = convert(high.get(), high_chunks, level - 1, high_bits, first_chunk, false, share);
        };
        // The low part's product is made on its own share of the threads,
        // while the high part goes on splitting: two products cut among
        // half the threads each take less than one cut among all of them.
        const auto convert_low = [&](unsigned share) {
            multiply_low(low.get(), level, low_shift, low_bits, share);
            low_sure =
                convert(low.get(), chunks - high_chunks, level - 1, low_bits, first_chunk + high_chunks, last, share);
        };
        if (threads >= 2) {
            pool_.fork_join([&] { convert_high(threads / 2); }, [&] { convert_low(threads - threads / 2); });
        } else {
            convert_high(1);
            convert_low(1);
        }
        return high_sure && low_sure;
    }

private:
    // The fractions of a node's two parts from its fraction z of `bits`
    // bits: the high part's is z itself at fewer bits; the low part's is
    // frac(z * 10^h) for the high part's h digits, which is the low bits of
    // z * 5^h: the 2^h only moves the point. Here `low` gets the bits of z
    // that product needs (those too low to reach the low part's precision
    // through it are left out), and the returned shift for multiply_low.
    // z is used up.
    mp_bitcnt_t split(mpz_ptr z, std::size_t bits, mpz_ptr high, std::size_t high_bits, mpz_ptr low,
                      std::size_t low_bits, unsigned level)
    {
        cut_up(high, z, bits - high_bits, 1, high_bits);
        const std::size_t h = plan_.split_digits(level);
        const std::size_t five_bits = mpz_sizeinbase(scale_.five(level), 2);
        const std::size_t cut = bits - h - low_bits;
        if (cut < five_bits + 2)
            throw std::logic_error("a split has too few bits for its low part");
        mpz_fdiv_r_2exp(low, z, bits - h);
        free_limbs(z);
        mpz_fdiv_q_2exp(low, low, cut - five_bits - 1);
        return five_bits + 1;
    }

    // low = the low part's fraction from the bits split() left in it.
    void multiply_low(mpz_ptr low, unsigned level, mp_bitcnt_t shift, std::size_t low_bits, unsigned threads)
    {
        const Timeline::Span span(pool_.timeline(), "split", static_cast<int>(level));
        BigInteger product;
        parallel_multiply_low(product.get(), low, scale_.five(level), shift + low_bits, threads, pool_);
        free_limbs(low);
        // 2, not 1: the bits left out made the product smaller, by less than one unit.
        cut_up(low, product.get(), shift, 2, low_bits);
    }

    // A leaf's digits: each chunk is the fraction's integer part after
    // multiplying by 10^19, and then the fraction needs a limb less.
    bool leaf(mpz_ptr z, std::size_t chunks, std::size_t first_chunk, bool last)
    {
        const Timeline::Span span(pool_.timeline(), "leaf");
        std::size_t n = chunks + plan_.guard_limbs;
        std::vector<mp_limb_t> limbs(n, 0);
        std::copy_n(mpz_limbs_read(z), mpz_size(z), limbs.begin());
        free_limbs(z);
        mp_limb_t* fraction = limbs.data();
        char* out = digits_ + first_chunk * chunk_digits;
        mp_limb_t residue = 0;
        for (std::size_t k = 0; k < chunks; ++k) {
            const mp_limb_t chunk = mpn_mul_1(fraction, fraction, static_cast<mp_size_t>(n), chunk_scale);
            write_chunk(chunk, out + k * chunk_digits);
            const mp_limb_t weight = chunk_weight(plan_.chunks - 1 - first_chunk - k);
            residue = (residue + chunk % check_modulus * weight) % check_modulus;
            // After the number's last digit the true fraction is exactly 0,
            // and an over-approximation below one unit cannot cross it.
            if (!(last && k + 1 == chunks) && too_close(fraction, n))
                return false;
            if (k + 1 < chunks) {
                ++fraction;
                --n;
                mpn_add_1(fraction, fraction, static_cast<mp_size_t>(n), 1);
            }
        }
        residues_ += residue;
        return true;
    }

    const DecimalPlan& plan_;
    const DecimalScale& scale_;
    ThreadPool& pool_;
    char* digits_;
    // Each leaf's residue, summed: far below 2^64 for any number of leaves in range.
    std::atomic<std::uint64_t> residues_{0};
};

// The reciprocal is within 2 of 2^shift / 5^half_width, either way: the
// halves' fractions are formed with this many bits more, and cut to
// error_bound.
constexpr mp_bitcnt_t root_guard = 2;

// y = an over-approximation of x / 10^half_width in `bits` bits of
// fraction, by less than error_bound units: floor(x * reciprocal /
// 2^half_bits) + 3 is above it by less than 5 units of 2^-(bits +
// root_guard). False when it reaches 1, as it does when x >= 10^half_width.
// x is used up.
bool half_fraction(mpz_ptr y, mpz_ptr x, const DecimalScale& scale, unsigned threads, ThreadPool& pool)
{
    const Timeline::Span span(pool.timeline(), "fraction");
    if (mpz_sgn(x) < 0 || mpz_sizeinbase(x, 2) > scale.half_bits())
        throw std::logic_error("a number is too wide for its conversion");
    parallel_multiply(y, x, scale.reciprocal(), threads, pool);
    free_limbs(x);
    mpz_fdiv_q_2exp(y, y, scale.half_bits());
    mpz_add_ui(y, y, 3);
    mpz_fdiv_q_2exp(y, y, root_guard);
    mpz_add_ui(y, y, 1);
    return mpz_sizeinbase(y, 2) <= scale.plan().half_precision();
}

// The estimate below is at most this far from the quotient.
constexpr int most_corrections = 4;

// high = x / 10^k, low = x % 10^k for k = half_width: through 10^k = 5^k *
// 2^k, the 2^k a shift, and the quotient by 5^k estimated from the top bits
// with the reciprocal, then made exact from its remainder. x is used up.
void split_root(mpz_ptr high, mpz_ptr low, mpz_ptr x, const DecimalScale& scale, ThreadPool& pool)
{
    const Timeline::Span span(pool.timeline(), "root");
    const auto k = static_cast<mp_bitcnt_t>(scale.plan().half_width());
    BigInteger shifted;
    mpz_fdiv_q_2exp(shifted.get(), x, k);
    mpz_fdiv_r_2exp(low, x, k);
    free_limbs(x);
    // Bits of the dividend below 5^k / 4 move the quotient by less than 1/4.
    const mpz_srcptr five = scale.half_power();
    const mp_bitcnt_t dropped = mpz_sizeinbase(five, 2) - 2;
    BigInteger top;
    mpz_fdiv_q_2exp(top.get(), shifted.get(), dropped);
    parallel_multiply(high, top.get(), scale.reciprocal(), pool.threads(), pool);
    free_limbs(top.get());
    mpz_fdiv_q_2exp(high, high, scale.reciprocal_shift() - dropped);
    BigInteger remainder;
    parallel_multiply(remainder.get(), high, five, pool.threads(), pool);
    mpz_sub(remainder.get(), shifted.get(), remainder.get());
    free_limbs(shifted.get());
    for (int corrections = 0; mpz_sgn(remainder.get()) < 0 || mpz_cmp(remainder.get(), five) >= 0; ++corrections) {
        if (corrections == most_corrections)
            throw std::logic_error("a quotient estimate is off by more than its bound");
        if (mpz_sgn(remainder.get()) < 0) {
            mpz_add(remainder.get(), remainder.get(), five);
            mpz_sub_ui(high, high, 1);
        } else {
            mpz_sub(remainder.get(), remainder.get(), five);
            mpz_add_ui(high, high, 1);
        }
    }
    mpz_mul_2exp(remainder.get(), remainder.get(), k);
    mpz_add(low, low, remainder.get());
}

} // namespace

std::size_t DecimalPlan::precision(std::size_t node_chunks, unsigned level) const
{
    if (level == 0)
        return GMP_NUMB_BITS * (node_chunks + guard_limbs);
    const std::size_t high_chunks = leaf_chunks << (level - 1);
    if (node_chunks <= high_chunks)
        return precision(node_chunks, level - 1);
    // The high part loses nothing but the rounding; the low part's product
    // scales the error by 5^h, and the 2^h moves the point by h bits.
    const std::size_t high = precision(high_chunks, level - 1);
    const std::size_t low_chunks = node_chunks - high_chunks;
    const std::size_t low = low_chunks == high_chunks ? high : precision(low_chunks, level - 1);
    const std::size_t h = split_digits(level);
    return std::max(high + 2, low + h + five_bits_bound(h) + 2);
}

DecimalPlan decimal_plan(std::size_t width, unsigned guard_limbs)
{
    const std::size_t chunks = std::max<std::size_t>((width + chunk_digits - 1) / chunk_digits, 1);
    DecimalPlan plan{chunks + chunks % 2, default_leaf_chunks, 1, guard_limbs};
    while ((plan.leaf_chunks << plan.levels) < plan.chunks)
        ++plan.levels;
    return plan;
}

DecimalScale::DecimalScale(const DecimalPlan& plan, ThreadPool& pool)
    : plan_(plan),
      half_bits_(static_cast<std::size_t>(std::ceil(static_cast<double>(plan.half_width()) * 3.321928094887362)) + 1),
      fives_(plan.levels - 1)
{
    pool.fork_join(
        [&] {
            const Timeline::Span span(pool.timeline(), "powers");
            mpz_ui_pow_ui(half_power_.get(), 5, static_cast<unsigned long>(plan.half_width()));
            if (fives_.empty())
                return;
            mpz_ui_pow_ui(fives_[0].get(), 5, static_cast<unsigned long>(plan.split_digits(1)));
            for (std::size_t level = 1; level < fives_.size(); ++level)
                mpz_mul(fives_[level].get(), fives_[level - 1].get(), fives_[level - 1].get());
        },
        [&] {
            const Timeline::Span span(pool.timeline(), "reciprocal");
            form_reciprocal_of_five_power(reciprocal_.get(), plan.half_width(), reciprocal_shift(), pool);
        });
}

std::size_t DecimalScale::reciprocal_shift() const
{
    return half_bits_ + plan_.half_precision() + root_guard - plan_.half_width();
}

std::optional<std::string> decimal_digits(mpz_ptr x, const DecimalScale& scale, ThreadPool& pool, std::size_t zeros)
{
    const DecimalPlan& plan = scale.plan();
    const unsigned long residue = mpz_fdiv_ui(x, check_modulus);
    BigInteger high;
    BigInteger low;
    split_root(high.get(), low.get(), x, scale, pool);
    // One fraction after the other, each on all the threads: at once, their
    // products' scratch would be live together. The digits' memory is
    // taken only once these large numbers are gone.
    BigInteger high_fraction;
    BigInteger low_fraction;
    const unsigned threads = pool.threads();
    if (!half_fraction(high_fraction.get(), high.get(), scale, threads, pool) ||
        !half_fraction(low_fraction.get(), low.get(), scale, threads, pool))
        return std::nullopt;
    std::string digits(plan.width() + zeros, '0');
    // The halves on half the threads each. Each half's fraction is exact
    // after its last digit, as the number's is.
    Converter converter(scale, pool, digits.data());
    const std::size_t half = plan.half_chunks();
    const std::size_t bits = plan.half_precision();
    bool high_sure = false;
    bool low_sure = false;
    pool.fork_join(
        [&] {
            high_sure =
                converter.convert(high_fraction.get(), half, plan.levels - 1, bits, 0, true, std::max(threads / 2, 1U));
        },
        [&] {
            low_sure = converter.convert(low_fraction.get(), half, plan.levels - 1, bits, half, true,
                                         std::max(threads - threads / 2, 1U));
        });
    if (!high_sure || !low_sure)
        return std::nullopt;
    if (converter.residue() != residue)
        throw std::logic_error("the digits do not match the number");
    const std::size_t first = digits.find_first_not_of('0');
    if (first >= plan.width())
        return std::string("0");
    digits.erase(0, first);
    return digits;
}

std::string serial_digits(mpz_srcptr x)
{
    std::string digits(mpz_sizeinbase(x, 10) + 1, '\0');
    mpz_get_str(digits.data(), 10, x);
    digits.resize(std::strlen(digits.c_str())); // the size estimate may be one too large
    return digits;
}

std::string decimal_digits(mpz_srcptr x, unsigned threads, unsigned guard_limbs)
{
    if (threads <= 1 || mpz_sgn(x) <= 0)
        return serial_digits(x);
    ThreadPool pool(threads);
    const DecimalScale scale(decimal_plan(mpz_sizeinbase(x, 10), guard_limbs), pool);
    BigInteger copy;
    mpz_set(copy.get(), x);
    std::optional<std::string> digits = decimal_digits(copy.get(), scale, pool);
    return digits ? std::move(*digits) : serial_digits(x);
}
