#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "big_integer.hpp"
#include "thread_pool.hpp"

// Decimal digits of large numbers on several threads: the number is split by
// powers of ten into slots of fixed width, the slots are converted in
// parallel by GMP and each writes its digits straight into its place.

// How a number of up to `width` digits is cut: slots of `leaf_width << levels`
// digits are halved `levels` times.
struct DecimalLayout {
    std::size_t leaf_width;
    unsigned levels;
    [[nodiscard]] std::size_t width() const { return leaf_width << levels; }
};

// Enough halvings for `threads` threads to share the work evenly; 2 threads
// and more mean 4 slots and more.
DecimalLayout decimal_layout(std::size_t width, unsigned threads);

// What cutting at 10^k for k = leaf_width << i takes, for every halving i
// of a layout: 5^k, the rest of 10^k being a shift, and for the halvings
// near the top that one core would take long over, what dividing by 5^k
// with multiplications alone needs: its inverse, formed once instead of
// inside every division.
class PowersOfTen {
public:
    PowersOfTen(const DecimalLayout& layout, ThreadPool& pool);
    [[nodiscard]] const DecimalLayout& layout() const { return layout_; }
    [[nodiscard]] std::size_t exponent(unsigned level) const { return layout_.leaf_width << level; }
    [[nodiscard]] mpz_srcptr five(unsigned level) const { return fives_[level].get(); }
    // Null where no inverse was formed.
    [[nodiscard]] mpz_srcptr inverse(unsigned level) const
    {
        return level < inverses_.size() && mpz_sgn(inverses_[level].get()) != 0 ? inverses_[level].get() : nullptr;
    }

private:
    DecimalLayout layout_;
    std::vector<BigInteger> fives_;
    std::vector<BigInteger> inverses_;
};

// The digits of 0 <= x < 10^powers.layout().width(), no leading zeros, on
// the pool's threads. x is used up (left 0): each number of the conversion
// is freed as soon as its halves hold it.
std::string decimal_digits(mpz_ptr x, const PowersOfTen& powers, ThreadPool& pool);

// The digits of any x >= 0, as mpz_get_str gives them, on up to `threads` threads.
std::string decimal_digits(mpz_srcptr x, unsigned threads);
