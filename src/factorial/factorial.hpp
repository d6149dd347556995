#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "digits.hpp"
#include <string_view>

#include "fast_multiply.hpp"
#include "turn_control.hpp"

// Up to this n, n! comes from a table made by the compiler; above it, GMP
// does the work on the heap, where memory may run out.
constexpr unsigned long largest_tabled_factorial = 100;

// The most threads one turn takes (doc/performance.md says why no more).
constexpr unsigned most_threads = 8;
// The most that a turn in base 10^19 takes (Route::decimal): two for each
// of its transform's three primes; seven and eight were no faster
// (doc/performance.md).
constexpr unsigned decimal_most_threads = 6;

// What a turn may take before a limit stops it: memory the kernel counts
// (a cgroup's), address space (ulimit -v), none where not limited; and the
// address space each thread it starts takes for its stack.
struct MemoryRoom {
    std::optional<std::uint64_t> resident;
    std::optional<std::uint64_t> address_space;
    std::uint64_t stack_bytes = 0;
};

// How a turn forms n!: from the table made by the compiler, by GMP alone
// (one call, which cannot stop halfway), by the pool's product and
// conversion, or by the pool's product in base 10^19, which needs no
// conversion (with the transform's products alone); the last two stop at
// their checkpoints.
enum class Route { table, gmp_alone, pool, decimal };

// A turn of n!, planned once and handed to the computation, which works
// none of it out again.
struct TurnPlan {
    unsigned long n = 0;
    Route route = Route::table;
    std::size_t width = 0; // at least the digits of n! (0 on the table's route)
    unsigned threads = 1;  // the pool's, the caller's among them; 1 on the other routes
    Multiplier multiplier = Multiplier::gmp;
    std::uint64_t peak_bytes = 0; // the memory it is expected to take at once, a little above what was measured
    // Limbs of the conversion's leaves beyond their digits (DecimalPlan): 0
    // puts every digit in doubt, so that the pool's route ends by GMP alone.
    unsigned guard_limbs = 1;
};

// The plan for n! on up to `threads` threads (0: GMP alone asked for), as
// many as its size is worth (one per 250000 digits, most_threads at most,
// decimal_most_threads with the transform),
// with `multiplier`'s products, within `room`: fewer threads where their
// peak (and under an address-space limit, their stacks) would not fit,
// then GMP alone, which takes the least. Throws std::bad_alloc where not
// even that fits: better than to be killed for it.
TurnPlan plan_turn(unsigned long n, unsigned threads, Multiplier multiplier, const MemoryRoom& room = {});

// What a turn hands its digits to once they are known and checked: it is
// called once, while the pool's workers end and before the turn's numbers
// are freed, so that what it does with the digits (writing them out, say)
// does not wait for that. What it throws comes out of the turn.
using DigitsTaker = std::function<void(Digits&&)>;

// The exact decimal digits of n! as `plan` says, handed to `take`. Throws
// TurnInterrupted once `control` asks it to stop, within a fraction of a
// second on the pool's route.
void factorial_decimal(const TurnPlan& plan, TurnControl& control, const DigitsTaker& take);
// The same, returned.
Digits factorial_decimal(const TurnPlan& plan, TurnControl& control);

// On the decimal route: the digits of n! formed in base 10^19 on
// plan.threads threads, checked against a residue formed apart, handed to
// `take`. Throws std::logic_error where the check fails.
void decimal_route_digits(const TurnPlan& plan, TurnControl& control, const DigitsTaker& take);

// On the pool's route: the digits of its tree, on plan.threads threads
// whatever the route, handed to `take`; false, and `take` not called,
// where a digit was in doubt (where factorial_decimal converts by GMP
// alone instead).
bool tree_digits(const TurnPlan& plan, TurnControl& control, const DigitsTaker& take);
// The same, returned: nothing where a digit was in doubt.
std::optional<Digits> tree_digits(const TurnPlan& plan, TurnControl& control);

// A turn at the prompt: the plan from this machine (its CPUs, the memory
// and address space its limits leave, whether it runs the transform, how
// many threads it will start at once), then factorial_decimal(plan).
void factorial_decimal(unsigned long n, TurnControl& control, const DigitsTaker& take);
Digits factorial_decimal(unsigned long n, TurnControl& control);

// The same for n up to largest_tabled_factorial, from a table.
std::string_view small_factorial_decimal(unsigned long n);
