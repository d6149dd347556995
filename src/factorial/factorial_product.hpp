#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gmp.h>

#include "computation.hpp"

// The number of trailing zeros of n!: the exponent of 5 in it, which 2's
// always exceeds.
unsigned long factorial_trailing_zeros(unsigned long n);

// result = n! / 10^factorial_trailing_zeros(n), from the exponents of the
// primes up to n, on the computation's threads, with its checkpoints; its
// work counted in `progress` (a quarter for the factors, the rest for
// their chain of powers).
void factorial_without_zeros(mpz_ptr result, unsigned long n, const Computation& work, ProgressRange progress = {});

// The exponent of 2 in n! / 10^factorial_trailing_zeros(n).
unsigned long factorial_twos(unsigned long n);

// bits[j] = the odd primes up to n but 5 whose exponent in n! has bit j
// set, multiplied into as few limbs as hold them: n!'s odd part without
// its fives is the product of Q_j^(2^j), Q_j the product of bits[j].
std::vector<std::vector<mp_limb_t>> primes_by_exponent_bit(unsigned long n);

// The limbs of all the bits' factors: the work of their products, as
// multiply_limbs counts it.
std::uint64_t factor_limbs(const std::vector<std::vector<mp_limb_t>>& bits);

// form(j, share) for every bit j in [begin, end), begin < end, on
// `threads`: ranges of bits halved and the halves side by side, the lowest
// bit (which holds every prime above n / 2) on half the threads; one after
// another where a range has one bit or one thread.
template <typename Form>
void for_each_bit(std::size_t begin, std::size_t end, unsigned threads, const Computation& work, const Form& form)
{
    if (end - begin == 1 || threads <= 1) {
        for (std::size_t j = begin; j < end; ++j)
            form(j, threads);
        return;
    }
    const std::size_t middle = begin == 0 ? 1 : begin + (end - begin) / 2;
    work.fork_shares(
        threads, [&](unsigned share) { for_each_bit(begin, middle, share, work, form); },
        [&](unsigned share) { for_each_bit(middle, end, share, work, form); });
}

// product = limbs[0] * ... * limbs[count - 1], halves side by side on up
// to `threads`; counts `count` units of work done.
void multiply_limbs(mpz_ptr product, const mp_limb_t* limbs, std::size_t count, unsigned threads,
                    const Computation& work);

// How many of the lowest bits' Q_j are multiplied in at the end, by their
// own product L, rather than one by one into the chain R = R^2 * Q_j from
// the top bit down: the odd part is H^(2^folded_bits) * L, H the chain of
// the bits above. Q_j^(2^j) has about Q_0's length for every low j, so
// R = R^2 * Q_j there is a product by a factor a sixteenth of R's length
// and less, which costs about as much as R's square; the low bits' own
// chain is of numbers a few times Q_0's length, and its one product into
// the whole costs no more than Q_0's did. On one thread two to six bits
// gained about alike and eight nothing (doc/performance.md).
constexpr std::size_t folded_bits = 4;

// The work of the chains and their folding, as their steps count it: the
// length of R after each product, summed, from the lengths of the Q_j.
std::uint64_t chain_work(const std::vector<std::uint64_t>& lengths, std::size_t folded);
