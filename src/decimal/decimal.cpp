#include "decimal.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "fast_multiply.hpp"
#include "parallel_multiply.hpp"
#include "quotient_correction.hpp"
#include "reciprocal.hpp"
#include "wrapped_multiply.hpp"

static_assert(GMP_NUMB_BITS == 64, "a chunk of 19 digits is one limb's product with 10^19");

namespace {

constexpr mp_limb_t chunk_scale = 10000000000000000000ULL; // 10^19

// Every fraction the tree stores exceeds the true one by less than this
// many units of its last bit (doc/conversion.md).
constexpr mp_limb_t error_bound = 4;

// The bits of 5^h beyond which a split's cut reaches: enough that the
// error the product scales by 5^h, and a carry from the bits that a
// wrapped product folds under the cut, stay within error_bound.
constexpr std::size_t cut_guard_bits = 3;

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

// Leaves of at most this many chunks, about 7300 digits, or 4900 on one
// thread: a leaf's work grows with the square of its size, and each level
// above the leaves adds one product per node, which on one thread is
// wrapped and cheaper than the leaf work it saves; on several, the level's
// forks cost more (doc/performance.md). The leaves are cut evenly, each
// between half that and that: with leaves of one size the last level's
// low parts could be nearly empty, a level of products for little.
constexpr std::size_t most_leaf_chunks(unsigned threads) { return threads == 1 ? 256 : 384; }

// A node at this level or below, of at most 2^unforked_levels leaves,
// converts its parts on its own thread when it has no more.
constexpr unsigned unforked_levels = 4;

// log2 5 and log2 10 to double precision: over any width in range their
// error is far below the margin of 1 bit that the bounds below add.
constexpr double log2_of_5 = 2.321928094887362;
constexpr double log2_of_10 = 3.321928094887362;

// More than the bits of 5^digits.
std::size_t five_bits_bound(std::size_t digits)
{
    return static_cast<std::size_t>(std::ceil(static_cast<double>(digits) * log2_of_5)) + 1;
}

// A count of bits as GMP takes it: unsigned long, 32 bits on Windows, which
// holds every count here (10000000! has fewer than 2^28 bits).
mp_bitcnt_t bit_count(std::size_t bits) { return static_cast<mp_bitcnt_t>(bits); }

// result = 5^exponent. With the transform, by its squares on `threads` of
// the pool's threads, wherever the half power reaches its size: GMP's power
// would form them on one core, by its slower products. Otherwise GMP's own:
// cut into pieces, a square loses what makes it cheaper than a product.
void power_of_five(mpz_ptr result, std::size_t exponent, unsigned threads, const Computation& work)
{
    const bool by_transform = work.multiplier() == Multiplier::transform &&
                              five_bits_bound(exponent / 2) >= transform_from_limbs * GMP_NUMB_BITS;
    if (!by_transform) {
        mpz_ui_pow_ui(result, 5, static_cast<unsigned long>(exponent));
        return;
    }
    BigInteger half;
    power_of_five(half.get(), exponent / 2, threads, work);
    parallel_multiply(result, half.get(), half.get(), threads, work);
    if (exponent % 2 != 0)
        mpz_mul_ui(result, result, 5);
}

// Whether the two products of a step go one after the other rather than
// side by side, each on its share: on every count but two. On two each
// product is nearly alone on its thread; from three on, one product takes
// all the threads (FLINT's, or Toom-Cook's from five), and side by side
// the two would hold their scratch, and the tree's top its own, at once.
constexpr bool one_after_the_other(unsigned threads) { return threads != 2; }

// x = (from >> shift) + add, mod 2^bits: a fraction cut to fewer bits and
// rounded up, a carry out of the top wrapping round as fractions do.
void shorten_rounding_up(mpz_ptr x, mpz_srcptr from, mp_bitcnt_t shift, unsigned long add, mp_bitcnt_t bits)
{
    mpz_fdiv_q_2exp(x, from, shift);
    mpz_add_ui(x, x, add);
    mpz_fdiv_r_2exp(x, x, bits);
}

// "00" to "99", for two digits at a time.
constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The 19 digits of value < 10^19 at out: two digits per division, which
// the compiler makes a multiplication, half the steps of one digit each.
void write_chunk(mp_limb_t value, char* out)
{
    static_assert(chunk_digits % 2 == 1, "the first digit is written alone");
    for (std::size_t i = chunk_digits; i > 1; i -= 2, value /= 100)
        std::memcpy(out + i - 2, &digit_pairs[2 * (value % 100)], 2);
    out[0] = static_cast<char>('0' + value);
}

// Whether the fraction z[0, n) left after a chunk is below error_bound *
// 10^19 units: then the true fraction may lie on the other side of a digit
// boundary, and the chunk's digits are in doubt. 4 * 10^19 is twice 2^64
// plus what the product wraps to.
bool too_close(const mp_limb_t* z, std::size_t n)
{
    constexpr mp_limb_t bound_high = 2;
    static_assert(error_bound == 4 && chunk_scale >= (mp_limb_t{1} << 63) && chunk_scale < 3 * (mp_limb_t{1} << 62),
                  "4 * 10^19 is 2^65 and less than 2^64 more");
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
    // fives[j - 1] = 5^split_digits(j) for the splits at levels j = 1 and up.
    // Each level keeps its power's transform for its splits' wrapped
    // products, through the whole tree: the tree, with them, holds less
    // than the root's division before it (doc/performance.md).
    Converter(const DecimalPlan& plan, const std::vector<BigInteger>& fives, const Computation& work, char* digits)
        : plan_(plan), fives_(fives), work_(work), digits_(digits)
    {
        std::transform(fives.begin(), fives.end(), std::back_inserter(wrapped_fives_),
                       [](const BigInteger& five) { return std::make_unique<WrappedFactor>(five.get()); });
    }

    // The digits written so far, modulo check_modulus.
    [[nodiscard]] unsigned long residue() const { return static_cast<unsigned long>(residues_.load() % check_modulus); }

    // The digits of the node of `chunks` chunks at `level` from its fraction
    // z of `bits` bits, into their place `first_chunk` chunks in; `last`
    // for a node whose fraction ends exactly after its digits, as each
    // half's last node does. z is used up. False when some digit is in
    // doubt.
    bool convert(mpz_ptr z, std::size_t chunks, unsigned level, std::size_t bits, std::size_t first_chunk, bool last,
                 unsigned threads)
    {
        if (level == 0) {
            const bool sure = leaf(z, chunks, first_chunk, last);
            work_.advance(chunks);
            return sure;
        }
        const std::size_t high_chunks = plan_.leaf_chunks << (level - 1);
        if (chunks <= high_chunks)
            return convert(z, chunks, level - 1, bits, first_chunk, last, threads);
        const std::size_t high_bits = plan_.precision(high_chunks, level - 1);
        const std::size_t low_bits = plan_.precision(chunks - high_chunks, level - 1);
        BigInteger high;
        BigInteger low;
        const mp_bitcnt_t low_shift = split(z, bits, high.get(), high_bits, low.get(), low_bits, level);
        work_.advance(chunks);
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
        // Forked even on a share of one thread: a thread whose own part is
        // done takes the other's queued half, so that uneven parts (the
        // low half forms its fraction first) even out. Not so in the
        // lowest levels: a hand-over wakes every waiting thread, which
        // costs more than so small a part saves, and the forks above them
        // are enough to even the threads' work out.
        if (threads == 1 && level <= unforked_levels) {
            convert_high(1);
            convert_low(1);
        } else {
            work_.fork_shares(threads, convert_high, convert_low);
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
        shorten_rounding_up(high, z, bit_count(bits - high_bits), 1, bit_count(high_bits));
        const std::size_t h = plan_.split_digits(level);
        const std::size_t five_bits = mpz_sizeinbase(fives_.at(level - 1).get(), 2);
        // Of z's bits below the high part's h digits, those below the low
        // part's precision: all but the top five_bits + 1 of them are too
        // low to reach it through the product with 5^h.
        const std::size_t surplus_bits = bits - h - low_bits;
        if (surplus_bits < five_bits + cut_guard_bits)
            throw std::logic_error("un corte de la conversi\xC3\xB3n con muy pocos bits para su parte baja");
        mpz_fdiv_r_2exp(low, z, bit_count(bits - h));
        free_limbs(z);
        mpz_fdiv_q_2exp(low, low, bit_count(surplus_bits - five_bits - 1));
        return bit_count(five_bits + 1);
    }

    // low = the low part's fraction from the bits split() left in it. Only
    // the product's bits from `shift` on, up to the low part's precision,
    // are kept: it is wrapped at that length where that costs less, and
    // the bits that wrap round land below `shift`. Wrapped on its own
    // thread even where the node has several: the whole product, cut among
    // two or four of the transform's threads, took longer than the wrapped
    // one alone, and held more scratch (doc/performance.md).
    void multiply_low(mpz_ptr low, unsigned level, mp_bitcnt_t shift, std::size_t low_bits, unsigned threads)
    {
        const Timeline::Span span(work_.timeline(), "split", static_cast<int>(level));
        BigInteger product;
        const mpz_srcptr five = fives_.at(level - 1).get();
        const std::size_t kept_bits = shift + low_bits;
        if (wrapped_multiply(product.get(), low, *wrapped_fives_.at(level - 1), kept_bits, shift, work_.multiplier(),
                             work_.scratch()) == 0)
            parallel_multiply_low(product.get(), low, five, bit_count(kept_bits), threads, work_);
        free_limbs(low);
        // 2, not 1: the bits left out made the product smaller, by less than one unit.
        shorten_rounding_up(low, product.get(), shift, 2, bit_count(low_bits));
    }

    // A leaf's digits: each chunk is the fraction's integer part after
    // multiplying by 10^19, and then the fraction needs a limb less.
    bool leaf(mpz_ptr z, std::size_t chunks, std::size_t first_chunk, bool last)
    {
        const Timeline::Span span(work_.timeline(), "leaf");
        std::size_t n = chunks + plan_.guard_limbs;
        std::vector<mp_limb_t> limbs(n, 0);
        std::copy_n(mpz_limbs_read(z), mpz_size(z), limbs.begin());
        free_limbs(z);
        mp_limb_t* fraction = limbs.data();
        char* out = digits_ + first_chunk * chunk_digits;
        mp_limb_t leaf_residue = 0;
        for (std::size_t k = 0; k < chunks; ++k) {
            const mp_limb_t chunk = mpn_mul_1(fraction, fraction, static_cast<mp_size_t>(n), chunk_scale);
            write_chunk(chunk, out + k * chunk_digits);
            const mp_limb_t weight = chunk_weight(plan_.chunks - 1 - first_chunk - k);
            leaf_residue = (leaf_residue + chunk % check_modulus * weight) % check_modulus;
            // After a half's last digit the true fraction is exactly 0, and
            // an over-approximation below one unit cannot cross it; without a
            // guard limb the error bound holds no longer, and that chunk is
            // checked as every other.
            const bool exact_end = last && k + 1 == chunks && plan_.guard_limbs > 0;
            if (!exact_end && too_close(fraction, n))
                return false;
            if (k + 1 < chunks) {
                ++fraction;
                --n;
                mpn_add_1(fraction, fraction, static_cast<mp_size_t>(n), 1);
            }
        }
        residues_ += leaf_residue;
        return true;
    }

    const DecimalPlan& plan_;
    const std::vector<BigInteger>& fives_;
    std::vector<std::unique_ptr<WrappedFactor>> wrapped_fives_; // fives_ as factors of wrapped products
    const Computation& work_;
    char* digits_;
    // Each leaf's residue, summed: far below 2^64 for any number of leaves in range.
    std::atomic<std::uint64_t> residues_{0};
};

// The reciprocal is within 2 of 2^shift / 5^half_width, either way: the
// halves' fractions are formed with this many bits more, and cut to
// error_bound.
constexpr mp_bitcnt_t root_guard = 2;

// y = an over-approximation of x / 10^half_width in `bits` bits of
// fraction, by less than error_bound units, from product = x * reciprocal:
// floor(product / 2^half_bits) + 3 is above it by less than 5 units of
// 2^-(bits + root_guard). False when it reaches 1, as it does when x >=
// 10^half_width.
bool finish_fraction(mpz_ptr y, mpz_srcptr product, const DecimalScale& scale)
{
    mpz_fdiv_q_2exp(y, product, bit_count(scale.half_bits()));
    mpz_add_ui(y, y, 3);
    mpz_fdiv_q_2exp(y, y, root_guard);
    mpz_add_ui(y, y, 1);
    return mpz_sizeinbase(y, 2) <= scale.plan().half_precision();
}

// product = x * reciprocal, for 0 <= x < 2^half_bits.
void fraction_product(mpz_ptr product, mpz_srcptr x, const DecimalScale& scale, unsigned threads,
                      const Computation& work)
{
    const Timeline::Span span(work.timeline(), "fraction");
    if (mpz_sgn(x) < 0 || mpz_sizeinbase(x, 2) > scale.half_bits())
        throw std::logic_error("un n\xC3\xBAmero demasiado ancho para su conversi\xC3\xB3n");
    parallel_multiply(product, x, scale.reciprocal(), threads, work);
}

// The root divided by 10^k for k = half_width: through 10^k = 5^k * 2^k,
// the 2^k a shift, and the quotient by 5^k estimated from the top bits with
// the reciprocal, then made exact from its remainder. The high half's
// fraction comes from the quotient, its product with the reciprocal formed
// beside the remainder's; `low` is the remainder itself. x and the scale's
// 5^k are used up. False when the high half's fraction is in doubt.
bool split_root(mpz_ptr high_fraction, mpz_ptr low, mpz_ptr x, DecimalScale& scale, const Computation& work)
{
    const Timeline::Span span(work.timeline(), "root");
    const auto k = static_cast<mp_bitcnt_t>(scale.plan().half_width());
    BigInteger shifted;
    BigInteger dividend_low;
    mpz_fdiv_q_2exp(shifted.get(), x, k);
    mpz_fdiv_r_2exp(low, x, k);
    free_limbs(x);
    // Bits of the dividend below 5^k / 4 move the quotient by less than 1/2:
    // 5^k is at least 2^(f-1) for its f bits, and they are below 2^(f-2).
    const mpz_srcptr half_power = scale.half_power(); // 5^k
    const mp_bitcnt_t dropped = bit_count(mpz_sizeinbase(half_power, 2) - 2);
    BigInteger quotient;
    {
        BigInteger top;
        mpz_fdiv_q_2exp(top.get(), shifted.get(), dropped);
        // Of the dividend, the remainder reads only its low bits: the rest
        // would stay beside the products to come.
        mpz_fdiv_r_2exp(dividend_low.get(), shifted.get(), bit_count(remainder_bits(half_power)));
        free_limbs(shifted.get());
        BigInteger product;
        parallel_multiply(product.get(), top.get(), scale.reciprocal(), work.threads(), work);
        free_limbs(top.get());
        // Into a block of its own size: the product's, twice that, would stay.
        mpz_fdiv_q_2exp(quotient.get(), product.get(), bit_count(scale.reciprocal_shift()) - dropped);
    }
    work.advance(scale.plan().chunks / 2);
    BigInteger high_product;
    BigInteger remainder;
    const unsigned threads = work.threads();
    const auto form_remainder = [&](unsigned share) {
        estimate_remainder(remainder.get(), dividend_low.get(), quotient.get(), half_power, share, work);
        free_limbs(dividend_low.get());
    };
    const auto form_high_product = [&](unsigned share) {
        fraction_product(high_product.get(), quotient.get(), scale, share, work);
    };
    // On 2 threads the two products go side by side, each nearly alone on
    // its thread, and the high half's is put right after. On any other
    // count one after the other, each on all the threads, so that the
    // scratch of only one product is live: the remainder first, whose
    // dividend is then not live beside the high half's product, and the
    // quotient made exact before that product, so that 5^k is not either.
    if (one_after_the_other(threads)) {
        form_remainder(threads);
        correct_quotient(quotient.get(), remainder.get(), half_power);
        scale.give_up_half_power();
        form_high_product(threads);
    } else {
        work.fork_shares(threads, form_high_product, form_remainder);
        const long correction = correct_quotient(quotient.get(), remainder.get(), half_power);
        scale.give_up_half_power();
        // The exact quotient's product: the estimate's, plus or minus the reciprocal a few times.
        if (correction > 0)
            mpz_addmul_ui(high_product.get(), scale.reciprocal(), static_cast<unsigned long>(correction));
        else if (correction < 0)
            mpz_submul_ui(high_product.get(), scale.reciprocal(), static_cast<unsigned long>(-correction));
    }
    work.advance(scale.plan().chunks - scale.plan().chunks / 2);
    // Each number freed as soon as it is used up, and low formed in the
    // remainder's block: these are the largest numbers the turn holds.
    free_limbs(quotient.get());
    const bool sure = finish_fraction(high_fraction, high_product.get(), scale);
    free_limbs(high_product.get());
    mpz_mul_2exp(remainder.get(), remainder.get(), k);
    mpz_add(remainder.get(), remainder.get(), low);
    mpz_swap(low, remainder.get());
    return sure;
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
    return std::max(high + 2, low + h + five_bits_bound(h) + cut_guard_bits);
}

DecimalPlan decimal_plan(std::size_t width, unsigned threads, unsigned guard_limbs)
{
    const std::size_t chunks = std::max<std::size_t>((width + chunk_digits - 1) / chunk_digits, 1);
    const std::size_t most = most_leaf_chunks(threads);
    DecimalPlan plan{chunks + chunks % 2, most, 1, guard_limbs};
    while ((most << plan.levels) < plan.chunks)
        ++plan.levels;
    const std::size_t leaves = std::size_t{1} << plan.levels;
    plan.leaf_chunks = (plan.chunks + leaves - 1) / leaves;
    return plan;
}

DecimalScale::DecimalScale(const DecimalPlan& plan, const Computation& work, const std::function<void()>& beside)
    : plan_(plan),
      half_bits_(static_cast<std::size_t>(std::ceil(static_cast<double>(plan.half_width()) * log2_of_10)) + 1),
      fives_(plan.levels - 1)
{
    // Whichever branch ends first forms the powers, while the other is
    // still at work: the product, for the largest numbers; the reciprocal,
    // for the smaller, whose products scale less on many threads. On one
    // thread neither does: form_split_powers forms them later.
    std::atomic<bool> fives_taken{work.threads() == 1};
    // The reciprocal's threads: half while the product runs, all of them
    // once it has ended. For the largest numbers its steps end well after
    // the product, and held to half the threads they left the rest idle.
    std::atomic<unsigned> reciprocal_threads{second_share(work.threads())};
    const auto form_fives_unless_taken = [&] {
        if (!fives_taken.exchange(true))
            form_fives(work);
    };
    work.fork_join(
        [&] {
            if (beside)
                beside();
            reciprocal_threads = work.threads();
            form_fives_unless_taken();
        },
        [&] {
            // On half the threads while the product beside holds the rest:
            // FLINT's threads asked for more would put more threads to work
            // than there are CPUs.
            const unsigned share = second_share(work.threads());
            {
                const Timeline::Span span(work.timeline(), "half power");
                power_of_five(half_power_.get(), plan.half_width(), share, work);
            }
            {
                const Timeline::Span span(work.timeline(), "reciprocal");
                form_reciprocal(reciprocal_.get(), half_power_.get(), reciprocal_shift(), reciprocal_threads, work);
            }
            form_fives_unless_taken();
        });
}

void DecimalScale::form_split_powers(const Computation& work)
{
    if (!fives_formed_)
        form_fives(work);
}

// Squared on the calling thread alone: cut into pieces, a square loses what
// makes it cheaper than a product.
void DecimalScale::form_fives(const Computation& work)
{
    const Timeline::Span span(work.timeline(), "powers");
    for (std::size_t j = 0; j < fives_.size(); ++j) {
        if (j == 0)
            power_of_five(fives_[0].get(), plan_.split_digits(1), work.threads(), work);
        else
            multiply(fives_[j].get(), fives_[j - 1].get(), fives_[j - 1].get(), work.multiplier(), work.scratch());
        work.checkpoint();
    }
    fives_formed_ = true;
}

std::size_t DecimalScale::reciprocal_shift() const
{
    return half_bits_ + plan_.half_precision() + root_guard - plan_.half_width();
}

std::optional<Digits> decimal_digits(mpz_ptr x, DecimalScale& scale, const Computation& work, std::size_t zeros,
                                     ProgressRange progress)
{
    const DecimalPlan& plan = scale.plan();
    const unsigned long residue = mpz_fdiv_ui(x, check_modulus);
    // Each level of the tree counts its chunks: the root's division and the
    // low half's fraction, the splits, the leaves.
    work.begin_stage(progress.first, progress.last, std::uint64_t{plan.chunks} * (plan.levels + 2));
    BigInteger high_fraction;
    BigInteger low;
    if (!split_root(high_fraction.get(), low.get(), x, scale, work))
        return std::nullopt;
    // The halves on half the threads each. On 2 threads the low half's
    // fraction is formed in its own branch while the high half is
    // converted; on any other count first, on all the threads, so that its
    // product's scratch is not live beside the high half's splits, nor the
    // root's beside the tree, whose products are half the size and less.
    // Each half's fraction is exact after its last digit, as the number's
    // is.
    const std::size_t half = plan.half_chunks();
    const std::size_t bits = plan.half_precision();
    const unsigned threads = work.threads();
    BigInteger low_fraction;
    bool low_sure = true;
    const auto form_low_fraction = [&](unsigned share) {
        BigInteger product;
        fraction_product(product.get(), low.get(), scale, share, work);
        free_limbs(low.get());
        // The last product by it: it would stay beside the whole tree.
        scale.give_up_reciprocal();
        low_sure = finish_fraction(low_fraction.get(), product.get(), scale);
        work.advance(plan.chunks);
    };
    const bool low_first = one_after_the_other(threads);
    if (low_first) {
        form_low_fraction(threads);
        // Every thread's scratch of the root and the fractions: the tree's
        // products are half their size and less. On 2 threads the low
        // fraction's product, beside the tree on the worker, reuses the
        // scratch of the root's remainder there.
        work.give_back_scratch();
    }
    scale.form_split_powers(work);
    // The leaves write every digit of the plan's width, so only the zeros
    // after it are written here: the block's pages are touched as the
    // leaves come to them, not all at once beside the tree's largest
    // products. The block is on huge pages (Digits): a turn on many threads
    // would otherwise wait for a page fault per 4 KiB.
    const std::size_t length = plan.width() + zeros;
    Digits digits(length);
    std::fill_n(digits.block() + plan.width(), zeros, '0');
    {
        // The converter's kept transforms, and every thread's scratch, are
        // given back once the tree is done: the digits are written out
        // without them.
        Converter converter(plan, scale.fives(), work, digits.block());
        bool high_sure = false;
        work.fork_shares(
            threads,
            [&](unsigned share) {
                high_sure = converter.convert(high_fraction.get(), half, plan.levels - 1, bits, 0, true, share);
            },
            [&](unsigned share) {
                if (!low_first)
                    form_low_fraction(share);
                low_sure =
                    low_sure && converter.convert(low_fraction.get(), half, plan.levels - 1, bits, half, true, share);
            });
        if (!high_sure || !low_sure)
            return std::nullopt;
        if (converter.residue() != residue)
            throw std::logic_error("las cifras no coinciden con el n\xC3\xBAmero");
    }
    work.give_back_scratch();
    char* const end = digits.block() + plan.width();
    char* const first = std::find_if(digits.block(), end, [](char digit) { return digit != '0'; });
    if (first == end)
        return Digits("0");
    const auto leading = static_cast<std::size_t>(first - digits.block());
    digits.keep(leading, length - leading);
    return {std::move(digits)};
}

Digits serial_digits(mpz_srcptr x)
{
    // Written by mpz_get_str into the block, whose pages are touched only as
    // the digits come: a block made resident first would stand beside all
    // of mpz_get_str's scratch, and raise the peak by its whole size.
    Digits digits(mpz_sizeinbase(x, 10) + 2);
    mpz_get_str(digits.block(), 10, x);
    digits.keep(0, std::strlen(digits.block()));
    return digits;
}
