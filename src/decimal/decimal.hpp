#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "big_integer.hpp"
#include "computation.hpp"
#include "digits.hpp"

// Decimal digits of large numbers on several threads, by a scaled remainder
// tree: the number's fraction x / 10^width, kept as an over-approximation
// in binary fixed point, is split top-down into the fractions of its digit
// halves, one multiplication per split and no division, and the leaves
// multiply their fractions out 19 digits at a time. doc/conversion.md says
// why no digit comes out wrong.

// Digits come out in chunks of this many: 10^19 is the largest power of ten
// below 2^64.
constexpr std::size_t chunk_digits = 19;

// How the digits of a number below 10^width() are cut. The root, at
// `levels`, is divided into halves of half_chunks() chunks by 10^half_width().
// Below, a node at level j spans at most leaf_chunks << j chunks; above
// level 0 it splits after its first leaf_chunks << (j - 1) chunks, so
// every split of a level multiplies by the same power of 5.
struct DecimalPlan {
    std::size_t chunks; // even
    std::size_t leaf_chunks;
    unsigned levels; // 1 and up
    // Limbs each leaf's fraction holds beyond its chunks: what keeps the
    // rounding errors from reaching the digits. 0 makes every leaf doubt its
    // digits (the tests' way to reach the fallback).
    unsigned guard_limbs;
    [[nodiscard]] std::size_t width() const { return chunks * chunk_digits; }
    [[nodiscard]] std::size_t half_chunks() const { return chunks / 2; }
    [[nodiscard]] std::size_t half_width() const { return half_chunks() * chunk_digits; }
    // The bits of fraction a node of `chunks` chunks at `level` below the root is given.
    [[nodiscard]] std::size_t precision(std::size_t node_chunks, unsigned level) const;
    // The bits of fraction each half of the root is given.
    [[nodiscard]] std::size_t half_precision() const { return precision(half_chunks(), levels - 1); }
    // The exponent of 5 that a split at `level` (1 to levels - 1) multiplies by.
    [[nodiscard]] std::size_t split_digits(unsigned level) const { return chunk_digits * (leaf_chunks << (level - 1)); }
};

// A plan for numbers of up to `width` digits, converted on `threads`
// threads: smaller leaves on one.
DecimalPlan decimal_plan(std::size_t width, unsigned threads, unsigned guard_limbs = 1);

// What the conversion needs that depends on the plan alone, formed on the
// pool beside the computation of the number: 5^half_width and its
// reciprocal, to the precision of the halves' fractions, and the powers of
// 5 of every level's split. One conversion uses it up.
class DecimalScale {
public:
    // Runs `beside` (the number's computation) on the pool meanwhile, and
    // returns when both are done. On several threads the splits' powers
    // are formed by whichever of the two ends first, while the other is
    // still at work; on one, nothing waits, and they are formed by
    // form_split_powers after the root's division and the halves'
    // fractions, so as not to be held through their products.
    DecimalScale(const DecimalPlan& plan, const Computation& work, const std::function<void()>& beside = {});
    [[nodiscard]] const DecimalPlan& plan() const { return plan_; }
    // Forms the splits' powers where the constructor left them; else nothing.
    void form_split_powers(const Computation& work);
    // 5^split_digits(level), for levels 1 to levels - 1, once formed.
    [[nodiscard]] const std::vector<BigInteger>& fives() const { return fives_; }
    // 5^half_width, until give_up_half_power.
    [[nodiscard]] mpz_srcptr half_power() const { return half_power_.get(); }
    // Frees 5^half_width, which only the root's division needs.
    void give_up_half_power() { free_limbs(half_power_.get()); }
    // 2^reciprocal_shift() / 5^half_width, to within 2, until give_up_reciprocal.
    [[nodiscard]] mpz_srcptr reciprocal() const { return reciprocal_.get(); }
    // Frees the reciprocal, which only the root's division and the halves'
    // fractions need.
    void give_up_reciprocal() { free_limbs(reciprocal_.get()); }
    // Every number below 10^half_width is below 2^half_bits().
    [[nodiscard]] std::size_t half_bits() const { return half_bits_; }
    [[nodiscard]] std::size_t reciprocal_shift() const;

private:
    void form_fives(const Computation& work);

    DecimalPlan plan_;
    std::size_t half_bits_;
    std::vector<BigInteger> fives_;
    bool fives_formed_ = false;
    BigInteger half_power_;
    BigInteger reciprocal_;
};

// The digits of 0 <= x < 10^scale.plan().width(), no leading zeros (a lone
// "0" for 0), followed by `zeros` zeros; or nothing when a digit could not
// be told for certain, which for the factorials in range happens about once
// in 10^15 turns (leaves x 10^-19) and where an exact conversion must take
// over. x and scale are used up: every number of the tree is freed once
// its halves hold it. Stops at the computation's checkpoints, with
// TurnInterrupted; its work is counted in `progress`.
std::optional<Digits> decimal_digits(mpz_ptr x, DecimalScale& scale, const Computation& work, std::size_t zeros = 0,
                                     ProgressRange progress = {});

// mpz_get_str's digits of x.
Digits serial_digits(mpz_srcptr x);
