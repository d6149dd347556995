#pragma once

#include <cstdint>

// A check of n! formed apart from the code that forms it: the residue of
// n! / 10^zeros modulo a prime above every n in range, from a plain loop
// over 1..n. A product that came out wrong differs from it there.

// 2^61 - 1: a prime, so that no factor up to n vanishes modulo it.
constexpr std::uint64_t residue_prime = (std::uint64_t{1} << 61) - 1;

// n! / 10^zeros modulo residue_prime, for n below residue_prime.
std::uint64_t factorial_residue(unsigned long n, unsigned long zeros);
