#pragma once

#include <optional>
#include <string>

#include <gmp.h>

#include "fast_multiply.hpp"
#include "turn_control.hpp"

// Used by the tests, not the program: the one way in to the computation
// beside what the program calls (factorial.hpp, decimal.hpp), with the
// choices the program makes for itself made by the caller instead.
namespace test_seam {

// n! as factorial_decimal(n, control) gives it, for a turn never stopped.
std::string factorial_decimal(unsigned long n);

// n! on at most `threads` threads, 0 asking for GMP alone; one thread is
// GMP alone too for n! of fewer than eight million digits (200000 where
// the transform is fastest). The
// conversion's leaves get `guard_limbs` (see DecimalPlan): 0 puts every
// digit in doubt and makes the pool's path fall back to GMP alone.
std::string factorial_decimal(unsigned long n, unsigned threads, TurnControl& control, unsigned guard_limbs = 1);
std::string factorial_decimal(unsigned long n, unsigned threads, unsigned guard_limbs = 1);

// n!'s digits from the pool's tree on `threads` threads (n above
// largest_tabled_factorial) with `multiplier`'s products, without the
// fallback: nothing where a digit was in doubt.
std::optional<std::string> pool_tree_digits(unsigned long n, unsigned threads,
                                            Multiplier multiplier = fastest_multiplier());

} // namespace test_seam
