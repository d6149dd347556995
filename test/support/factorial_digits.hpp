#pragma once

#include <optional>
#include <string>

#include "digits_text.hpp"
#include "factorial.hpp"
#include "fast_multiply.hpp"
#include "turn_control.hpp"

// n!'s digits as the tests ask for them: by a plan made for `threads`
// threads (0: GMP alone) with this CPU's fastest products and no limit to
// fit in, its conversion's leaves given `guard_limbs` (0 reaches the
// fallback); or, without a count, as a turn at the prompt forms them.

inline std::string factorial_digits(unsigned long n, unsigned threads, TurnControl& control, unsigned guard_limbs = 1)
{
    TurnPlan plan = plan_turn(n, threads, fastest_multiplier());
    plan.guard_limbs = guard_limbs;
    return text_of(factorial_decimal(plan, control));
}

inline std::string factorial_digits(unsigned long n, unsigned threads, unsigned guard_limbs = 1)
{
    TurnControl never_stopped;
    return factorial_digits(n, threads, never_stopped, guard_limbs);
}

inline std::string factorial_digits(unsigned long n)
{
    TurnControl never_stopped;
    return text_of(factorial_decimal(n, never_stopped));
}

// The pool's tree alone on `threads` threads with `multiplier`'s products:
// nothing where a digit was in doubt.
inline std::optional<std::string> tree_digits_of(unsigned long n, unsigned threads,
                                                 Multiplier multiplier = fastest_multiplier())
{
    TurnControl never_stopped;
    TurnPlan plan = plan_turn(n, threads, multiplier);
    plan.threads = threads;
    return text_of(tree_digits(plan, never_stopped));
}
