#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fast_multiply.hpp"
#include "turn_control.hpp"

// Up to this n, n! comes from a table made by the compiler; above it, GMP
// does the work on the heap, where memory may run out.
constexpr unsigned long largest_tabled_factorial = 100;

// The exact decimal digits of n!, formed on as many threads as this process
// may run on (one thread for small n), and fit in the memory a limit set
// on it leaves (fewer threads take less, GMP alone least). Throws
// std::bad_alloc where even GMP alone would not fit: better than to be
// killed for it. Throws TurnInterrupted once `control` asks it to stop,
// within a fraction of a second but for GMP alone, which small turns and
// tight memory take.
std::string factorial_decimal(unsigned long n, TurnControl& control);
// The most threads one turn takes (doc/performance.md says why no more).
constexpr unsigned most_threads = 8;

// How many of `threads` the computation of n! takes: one per 250000 digits
// of n!, 8 at most, and 1 up to largest_tabled_factorial.
unsigned threads_taken(unsigned long n, unsigned threads);

// The most memory the computation of n! on `threads` threads (0: GMP
// alone) with `multiplier`'s products is expected to take at once, in
// bytes: an estimate a little above what it was measured to take.
std::uint64_t estimated_peak_bytes(unsigned long n, unsigned threads, Multiplier multiplier);

// What a turn may take before a limit stops it: memory the kernel counts
// (a cgroup's), address space (ulimit -v), none where not limited; and the
// address space each thread it starts takes for its stack.
struct MemoryRoom {
    std::optional<std::uint64_t> resident;
    std::optional<std::uint64_t> address_space;
    std::uint64_t stack_bytes = 0;
};

// The most of `threads` whose estimated peak for n!, and the stacks of the
// threads they start, fit in `room`, 0 where only GMP alone does; throws
// std::bad_alloc where not even that.
unsigned threads_within(unsigned long n, unsigned threads, const MemoryRoom& room, Multiplier multiplier);

// The same for n up to largest_tabled_factorial, from a table.
std::string_view small_factorial_decimal(unsigned long n);
