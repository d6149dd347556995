// n!'s digits two ways, in turn, ROUNDS times, on THREADS threads: the
// program's (its product, then its conversion by the tree of divisions
// with the transform's products) and the program's product with FLINT's
// own conversion (fmpz_get_str, FLINT's threads). Prints each round's
// times and ratio, program to FLINT's conversion; fails if the digits differ.
// Usage: conversion_bench N THREADS ROUNDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <gmp.h>

#include "big_integer.hpp"
#include "computation.hpp"
#include "factorial.hpp"
#include "factorial_product.hpp"
#include "failure.hpp"
#include "fast_multiply.hpp"
#include "turn_control.hpp"

namespace {

template <typename Work> double seconds_of(const Work& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The program's product, then fmpz_get_str on `threads` of FLINT's threads.
std::string with_flint_conversion(unsigned long n, unsigned threads)
{
    BigInteger odd;
    {
        const Computation work(threads, fastest_multiplier());
        factorial_without_zeros(odd.get(), n, work);
    }
    fmpz_t x;
    fmpz_init(x);
    fmpz_set_mpz(x, odd.get());
    flint_set_num_threads(static_cast<int>(threads));
    char* text = fmpz_get_str(nullptr, 10, x);
    std::string digits(text);
    flint_free(text);
    fmpz_clear(x);
    digits.append(factorial_trailing_zeros(n), '0');
    return digits;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        (void)std::fprintf(stderr, "usage: conversion_bench N THREADS ROUNDS\n");
        return 2;
    }
    const unsigned long n = std::strtoul(argv[1], nullptr, 10);
    const auto threads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    const auto rounds = static_cast<int>(std::strtol(argv[3], nullptr, 10));
    install_multiply_memory_functions(checked_allocation());
    start_multiply_threads(most_threads - 1);
    for (int round = 0; round < rounds; ++round) {
        std::optional<Digits> ours;
        std::string flints;
        const double our_time = seconds_of([&] {
            TurnControl never_stopped;
            ours = tree_digits(plan_turn(n, threads, fastest_multiplier()), never_stopped);
        });
        const double flint_time = seconds_of([&] { flints = with_flint_conversion(n, threads); });
        if (!ours || ours->view() != flints) {
            (void)std::fprintf(stderr, "conversion_bench: the digits of %lu! differ\n", n);
            return 1;
        }
        std::printf("%lu!, %u threads: program %.3f s, with fmpz_get_str %.3f s, ratio %.3f\n", n, threads, our_time,
                    flint_time, our_time / flint_time);
    }
    return 0;
}
