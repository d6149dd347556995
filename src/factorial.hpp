#pragma once

#include <string>
#include <string_view>

// Up to this n, n! comes from a table made by the compiler; above it, GMP
// does the work on the heap, where memory may run out.
constexpr unsigned long largest_tabled_factorial = 100;

// The exact decimal digits of n!, formed on as many threads as this process
// may run on (one thread for small n).
std::string factorial_decimal(unsigned long n);

// The same on at most `threads` threads; 1 is GMP alone. The conversion's
// leaves get `guard_limbs` (see DecimalPlan): 0 puts every digit in doubt,
// which makes a threaded turn fall back to GMP alone.
std::string factorial_decimal(unsigned long n, unsigned threads, unsigned guard_limbs = 1);

// How many of `threads` the computation of n! takes: one per 250000 digits
// of n!, 8 at most, and 1 up to largest_tabled_factorial.
unsigned threads_taken(unsigned long n, unsigned threads);

// The same for n up to largest_tabled_factorial, from a table.
std::string_view small_factorial_decimal(unsigned long n);
