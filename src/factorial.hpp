#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Up to this n, n! comes from a table made by the compiler; above it, GMP
// does the work on the heap, where memory may run out.
constexpr unsigned long largest_tabled_factorial = 100;

// The exact decimal digits of n!, formed on as many threads as this process
// may run on (one thread for small n), and fit in the memory a limit set
// on it leaves (fewer threads take less). Throws std::bad_alloc where even
// one thread would not fit: better than to be killed for it.
std::string factorial_decimal(unsigned long n);

// The same on at most `threads` threads; 1 is GMP alone. The conversion's
// leaves get `guard_limbs` (see DecimalPlan); the tests alone pass 0, which
// puts every digit in doubt and makes a threaded turn fall back to GMP alone.
std::string factorial_decimal(unsigned long n, unsigned threads, unsigned guard_limbs = 1);

// How many of `threads` the computation of n! takes: one per 250000 digits
// of n!, 8 at most, and 1 up to largest_tabled_factorial.
unsigned threads_taken(unsigned long n, unsigned threads);

// The most memory the computation of n! on `threads` threads is expected
// to take at once, in bytes: an estimate a little above what it was
// measured to take.
std::uint64_t estimated_peak_bytes(unsigned long n, unsigned threads);

// The most of `threads` whose estimated peak for n! fits in `bytes`;
// throws std::bad_alloc where not even one does.
unsigned threads_within(unsigned long n, unsigned threads, std::uint64_t bytes);

// The same for n up to largest_tabled_factorial, from a table.
std::string_view small_factorial_decimal(unsigned long n);
