#include "decimal.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "barrett_division.hpp"

namespace {

// What GMP alone does, into a string of the right size.
std::string serial_digits(mpz_srcptr x)
{
    std::string digits(mpz_sizeinbase(x, 10) + 1, '\0');
    mpz_get_str(digits.data(), 10, x);
    digits.resize(std::strlen(digits.c_str())); // the size estimate may be one too large
    return digits;
}

// x < 10^width as exactly `width` digits at `out`, zeros in front.
void write_padded(mpz_srcptr x, char* out, std::size_t width)
{
    const std::string digits = serial_digits(x);
    if (digits.size() > width)
        throw std::logic_error("a decimal slot is too narrow for its number");
    const std::size_t padding = width - digits.size();
    std::memset(out, '0', padding);
    digits.copy(out + padding, digits.size()); // a slot in the middle of the digits: no terminator
}

// Halvings whose division gets at least this many tasks divide by
// multiplying with the precomputed inverse, the multiplications cut among
// half of them; below, GMP's division is faster. At 4, two threads use it
// at the top: the inverse is formed beside the product, on the core that
// would otherwise wait.
constexpr unsigned inverse_tasks = 4;

// Cut into more pieces than this, a halving's multiplications are no
// faster, and every piece's product and scratch are live at once: more
// pieces only raise the peak memory (doc/performance.md has the figures).
constexpr unsigned max_pieces = 8;

// Frees x's limbs at once, leaving 0: a number is let go as soon as its
// halves hold it, so that the whole tree of halves is never live at once.
void free_limbs(mpz_ptr x)
{
    BigInteger empty;
    mpz_swap(x, empty.get());
}

// high = x / 10^k, low = x % 10^k for 0 <= x < 10^(2k), through 10^k =
// 5^k * 2^k: the 2^k is a shift, and 5^k has 30 % fewer bits to divide by.
// x is used up before the division, which needs the memory most.
void split_decimal(mpz_ptr high, mpz_ptr low, mpz_ptr x, const PowersOfTen& powers, unsigned level, unsigned tasks,
                   ThreadPool& pool)
{
    const Timeline::Span span(pool.timeline(), "split", static_cast<int>(level));
    const auto k = static_cast<mp_bitcnt_t>(powers.exponent(level));
    BigInteger shifted;
    BigInteger remainder;
    mpz_fdiv_r_2exp(low, x, k);
    mpz_fdiv_q_2exp(shifted.get(), x, k);
    free_limbs(x);
    const mpz_srcptr inverse = tasks >= inverse_tasks ? powers.inverse(level) : nullptr;
    if (inverse != nullptr)
        divide_with_inverse(high, remainder.get(), shifted.get(), powers.five(level), inverse,
                            std::min(tasks / 2, max_pieces), pool);
    else
        mpz_tdiv_qr(high, remainder.get(), shifted.get(), powers.five(level));
    free_limbs(shifted.get());
    mpz_mul_2exp(remainder.get(), remainder.get(), k);
    mpz_add(low, low, remainder.get());
}

// x < 10^(leaf_width << level) into its slot at `out`, with the slot's
// halves converted in parallel while there are `tasks` to share out. x is
// used up.
void write_slot(mpz_ptr x, char* out, const PowersOfTen& powers, unsigned level, unsigned tasks, ThreadPool& pool)
{
    const std::size_t width = powers.layout().leaf_width << level;
    if (mpz_sgn(x) == 0) {
        std::memset(out, '0', width);
        return;
    }
    if (level == 0 || tasks <= 1) {
        const Timeline::Span span(pool.timeline(), "leaf");
        write_padded(x, out, width);
        free_limbs(x);
        return;
    }
    BigInteger high;
    BigInteger low;
    split_decimal(high.get(), low.get(), x, powers, level - 1, tasks, pool);
    pool.fork_join([&] { write_slot(high.get(), out, powers, level - 1, tasks / 2, pool); },
                   [&] { write_slot(low.get(), out + width / 2, powers, level - 1, tasks - tasks / 2, pool); });
}

} // namespace

DecimalLayout decimal_layout(std::size_t width, unsigned threads)
{
    // Twice as many slots as threads, so that the system evens out the load.
    unsigned levels = 0;
    while ((1U << levels) < 2 * threads)
        ++levels;
    const std::size_t slots = std::size_t{1} << levels;
    return {(width + slots - 1) / slots, levels};
}

PowersOfTen::PowersOfTen(const DecimalLayout& layout, ThreadPool& pool)
    : layout_(layout), fives_(layout.levels), inverses_(layout.levels)
{
    if (layout.levels == 0)
        return;
    {
        // Squared by GMP alone: cut into pieces, a square loses what makes it
        // cheaper than a product.
        const Timeline::Span span(pool.timeline(), "powers");
        mpz_ui_pow_ui(fives_[0].get(), 5, static_cast<unsigned long>(layout.leaf_width));
        for (unsigned level = 1; level < layout.levels; ++level)
            mpz_mul(fives_[level].get(), fives_[level - 1].get(), fives_[level - 1].get());
    }
    // The top halving splits among 2 * threads tasks, each one below among half as many.
    unsigned first = layout.levels;
    for (unsigned tasks = 2 * pool.threads(); first > 0 && tasks >= inverse_tasks; tasks /= 2)
        --first;
    if (first == layout.levels)
        return;
    // Each by one division, beside the product: the top one takes about as
    // long as the product does; the smaller ones follow each other on a
    // second thread, so that their divisions' scratch memory is live one at
    // a time. A halving at `level` divides x >> k < 5^(2k) * 2^k < 2^(2f + k),
    // for k = exponent(level) and 5^k of f bits.
    const auto form_inverse = [this, &pool](unsigned level) {
        const Timeline::Span span(pool.timeline(), "inverse", static_cast<int>(level));
        const auto f = static_cast<mp_bitcnt_t>(mpz_sizeinbase(fives_[level].get(), 2));
        BigInteger scale;
        mpz_setbit(scale.get(), 2 * f + static_cast<mp_bitcnt_t>(exponent(level)));
        mpz_tdiv_q(inverses_[level].get(), scale.get(), fives_[level].get());
    };
    const unsigned top = layout.levels - 1;
    pool.fork_join([&] { form_inverse(top); },
                   [&] {
                       for (unsigned level = top; level-- > first;) // the next needed first
                           form_inverse(level);
                   });
}

std::string decimal_digits(mpz_ptr x, const PowersOfTen& powers, ThreadPool& pool)
{
    std::string digits(powers.layout().width(), '0');
    write_slot(x, digits.data(), powers, powers.layout().levels, 2 * pool.threads(), pool);
    const std::size_t first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() - 1 : first);
    return digits;
}

std::string decimal_digits(mpz_srcptr x, unsigned threads)
{
    if (threads <= 1 || mpz_sgn(x) < 0)
        return serial_digits(x);
    ThreadPool pool(threads);
    const PowersOfTen powers(decimal_layout(mpz_sizeinbase(x, 10), pool.threads()), pool);
    BigInteger copy;
    mpz_set(copy.get(), x);
    return decimal_digits(copy.get(), powers, pool);
}
