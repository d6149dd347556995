#pragma once

#include <string>

// Up to this n, n! fits 64 bits and is formed without GMP; above it, GMP
// does the work on the heap.
constexpr unsigned long largest_word_sized_factorial = 20;

// The exact decimal digits of n!.
std::string factorial_decimal(unsigned long n);
