#include "decimal_limbs.hpp"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "decimal_transform.hpp"

namespace {

__extension__ using Wide = unsigned __int128; // GCC's and clang's, on 64-bit targets

constexpr std::uint64_t base = decimal_limb_base;

void drop_top_zeros(DecimalLimbs& x)
{
    while (!x.empty() && x.back() == 0)
        x.pop_back();
}

// digit = (digit + addend) mod base, both below base; true where it carries.
// Their sum may pass 2^64: 2 * base does.
bool add_digit(std::uint64_t& digit, std::uint64_t addend)
{
    if (addend >= base - digit) {
        digit = addend - (base - digit);
        return true;
    }
    digit += addend;
    return false;
}

// digits[from, ...) += value, for a value below 2^128: its carry runs up
// as far as it goes. The digits have room for it.
void add_at(DecimalLimbs& digits, std::size_t from, Wide value)
{
    for (std::size_t i = from; value != 0; ++i) {
        const DecimalDivided split =
            divide_by_decimal_base(static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value));
        const bool carried = add_digit(digits.at(i), split.remainder);
        value = static_cast<Wide>(split.quotient) + (carried ? 1 : 0);
    }
}

// product = a * b by long multiplication, a row for each limb of b.
DecimalLimbs long_product(const DecimalLimbs& a, const DecimalLimbs& b)
{
    DecimalLimbs product(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < a.size(); ++j) {
            // Below base^2 + 2 base: the high limb stays below base.
            const Wide sum = static_cast<Wide>(a[j]) * b[i] + product[i + j] + carry;
            const DecimalDivided split =
                divide_by_decimal_base(static_cast<std::uint64_t>(sum >> 64), static_cast<std::uint64_t>(sum));
            product[i + j] = split.remainder;
            carry = split.quotient;
        }
        product[i + a.size()] = carry;
    }
    drop_top_zeros(product);
    return product;
}

// Runs task(k) for k in [0, count): side by side on the pool where there
// are threads for it, one after another on this one otherwise.
template <typename Task> void run_tasks(unsigned threads, const Computation& work, std::size_t count, const Task& task)
{
    if (threads <= 1 || count <= 1) {
        for (std::size_t k = 0; k < count; ++k)
            task(k);
        return;
    }
    fork_halves(work, 0, count, task);
}

struct ReleaseTransformBuffer {
    void operator()(double* buffer) const noexcept { decimal_transform_release(buffer); }
};

// product = a * b by the transform, for a shorter operand the primes take.
DecimalLimbs transform_product(const DecimalLimbs& a, const DecimalLimbs& b, unsigned threads, const Computation& work,
                               std::uint64_t units)
{
    const bool square = &a == &b;
    const DecimalTransform shape = decimal_transform(a.size(), b.size());
    const std::size_t primes = decimal_transform_primes;
    // b's residues: one run for each prime where three threads or more
    // transform them side by side; else a single run, each prime's in
    // turn, which saves two of the largest blocks of a turn on one thread.
    const bool side_by_side = threads >= primes;
    const std::size_t b_runs = square ? 0 : side_by_side ? primes : 1;
    const std::unique_ptr<double, ReleaseTransformBuffer> buffer(
        decimal_transform_buffer((primes + b_runs) * shape.stride));
    if (buffer == nullptr)
        throw std::bad_alloc();
    double* const residues = buffer.get();
    const auto forward = [&](double* run, const DecimalLimbs& operand, std::size_t prime) {
        decimal_transform_forward(run, shape, static_cast<unsigned>(prime), operand.data(), operand.size());
    };
    const auto back = [&](std::size_t prime, const double* other) {
        decimal_transform_back(residues + prime * shape.stride, other, shape, static_cast<unsigned>(prime));
    };
    // The work counted as each step's tasks end, a third for each step.
    const std::uint64_t third = units / 3;
    const auto counted = [&](std::uint64_t total, std::size_t count, std::size_t k) {
        work.advance(total / count + (k + 1 == count ? total % count : 0));
    };
    if (square || side_by_side) {
        run_tasks(threads, work, primes + b_runs, [&](std::size_t k) {
            forward(residues + k * shape.stride, k < primes ? a : b, k % primes);
            counted(third, primes + b_runs, k);
        });
        work.checkpoint();
        run_tasks(threads, work, primes, [&](std::size_t k) {
            back(k, square ? nullptr : residues + (k + primes) * shape.stride);
            counted(third, primes, k);
        });
    } else {
        double* const spare = residues + primes * shape.stride;
        run_tasks(threads, work, primes, [&](std::size_t k) {
            forward(residues + k * shape.stride, a, k);
            counted(third, 2 * primes, k);
        });
        for (std::size_t k = 0; k < primes; ++k) {
            work.checkpoint();
            forward(spare, b, k);
            counted(third, 2 * primes, primes + k);
            back(k, spare);
            counted(third, primes, k);
        }
    }
    work.checkpoint();
    // The coefficients in ranges of whole blocks, one per thread; each
    // range's carry added in above it once all are done.
    const std::size_t coefficients = a.size() + b.size() - 1;
    const std::size_t blocks = (coefficients + shape.block - 1) / shape.block;
    const std::size_t ranges = std::min<std::size_t>(std::max(threads, 1U), blocks);
    const std::size_t per_range = (blocks + ranges - 1) / ranges * shape.block;
    DecimalLimbs product(a.size() + b.size(), 0);
    std::vector<DecimalCarry> carries(ranges);
    run_tasks(threads, work, ranges, [&](std::size_t r) {
        const std::size_t first = std::min(r * per_range, coefficients);
        const std::size_t end = std::min(first + per_range, coefficients);
        carries[r] = decimal_transform_put_together(product.data(), residues, shape, first, end);
        counted(units - 2 * third, ranges, r);
    });
    for (std::size_t r = 0; r < ranges; ++r) {
        const std::size_t end = std::min((r + 1) * per_range, coefficients);
        add_at(product, end, (static_cast<Wide>(carries[r].high) << 64) | carries[r].low);
    }
    drop_top_zeros(product);
    return product;
}

// product = whole * sliced, sliced in pieces of at most `most` limbs: each
// piece's product by the transform added in at its place.
DecimalLimbs product_in_pieces(const DecimalLimbs& whole, const DecimalLimbs& sliced, std::size_t most,
                               unsigned threads, const Computation& work, std::uint64_t units)
{
    std::uint64_t counted = 0;
    DecimalLimbs product(whole.size() + sliced.size(), 0);
    for (std::size_t first = 0; first < sliced.size(); first += most) {
        DecimalLimbs piece(sliced.begin() + static_cast<std::ptrdiff_t>(first),
                           sliced.begin() + static_cast<std::ptrdiff_t>(std::min(first + most, sliced.size())));
        drop_top_zeros(piece);
        if (piece.empty())
            continue;
        // Each piece counts its share of the units, the last what is left.
        const std::uint64_t share = first + most >= sliced.size() ? units - counted : units / sliced.size() * most;
        counted += share;
        const DecimalLimbs part = transform_product(whole, piece, threads, work, share);
        bool carry = false;
        for (std::size_t i = 0; i < part.size() || carry; ++i) {
            const bool carried = add_digit(product.at(first + i), i < part.size() ? part[i] : 0);
            carry = add_digit(product[first + i], carry ? 1 : 0) || carried;
        }
    }
    drop_top_zeros(product);
    return product;
}

// The pieces of the longer operand whose products by the shorter each fit
// a transform of half the length that the whole product takes, or 0 where
// that would take more than two: a whole transform only a little longer
// than its product holds nearly twice the memory it needs, since all its
// points are touched.
std::size_t half_length_piece(std::size_t longer, std::size_t shorter)
{
    const DecimalTransform whole = decimal_transform(longer, shorter);
    const std::size_t half = std::size_t{1} << (whole.depth - 1);
    if (whole.points > half + half / 2 || half < shorter + whole.block)
        return 0;
    const std::size_t piece = (half - shorter + 1) / whole.block * whole.block;
    return 2 * piece >= longer ? piece : 0;
}

} // namespace

DecimalLimbs decimal_limbs_of(mpz_srcptr x)
{
    // GMP's digits, 19 at a time from the end: its conversion is the
    // fastest there is for the sizes this is for.
    std::string text(mpz_sizeinbase(x, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, x);
    text.resize(text.find('\0'));
    if (text == "0")
        return {};
    DecimalLimbs limbs((text.size() + decimal_limb_digits - 1) / decimal_limb_digits);
    std::size_t end = text.size();
    for (std::uint64_t& limb : limbs) {
        const std::size_t first = end >= decimal_limb_digits ? end - decimal_limb_digits : 0;
        limb = 0;
        for (std::size_t i = first; i < end; ++i)
            limb = limb * 10 + static_cast<std::uint64_t>(text[i] - '0');
        end = first;
    }
    return limbs;
}

void decimal_multiply_small(DecimalLimbs& x, std::uint64_t factor)
{
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : x) {
        const Wide product = static_cast<Wide>(limb) * factor + carry;
        const DecimalDivided split =
            divide_by_decimal_base(static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product));
        limb = split.remainder;
        carry = split.quotient;
    }
    if (carry != 0)
        x.push_back(carry);
    if (factor == 0)
        x.clear();
}

void decimal_multiply(DecimalLimbs& product, const DecimalLimbs& a, const DecimalLimbs& b, unsigned threads,
                      const Computation& work, std::uint64_t units)
{
    work.checkpoint();
    const bool square = &a == &b;
    const DecimalLimbs& longer = a.size() >= b.size() ? a : b;
    const DecimalLimbs& shorter = a.size() >= b.size() ? b : a;
    if (shorter.empty()) {
        product.clear();
        work.advance(units);
        return;
    }
    DecimalLimbs result;
    const std::size_t most = work.multiplier() == Multiplier::transform ? decimal_transform_most_limbs() : 0;
    if (shorter.size() < decimal_transform_from_limbs || most < decimal_transform_from_limbs) {
        result = long_product(longer, shorter);
        work.advance(units);
    } else if (square) {
        result = transform_product(a, a, threads, work, units);
    } else if (shorter.size() > most) {
        result = product_in_pieces(longer, shorter, most, threads, work, units);
    } else if (const std::size_t piece = half_length_piece(longer.size(), shorter.size()); piece != 0) {
        result = product_in_pieces(shorter, longer, piece, threads, work, units);
    } else {
        result = transform_product(longer, shorter, threads, work, units);
    }
    product.swap(result);
}
