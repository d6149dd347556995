#include "factorial_residue.hpp"

namespace {

__extension__ using DoubleWord = unsigned __int128; // GCC's and clang's, on 64-bit targets

// a * b mod 2^61 - 1, for a and b below 2^64: 2^61 is 1 there, so the high
// bits fold onto the low ones.
std::uint64_t multiply_mod(std::uint64_t a, std::uint64_t b)
{
    const DoubleWord product = static_cast<DoubleWord>(a) * b;
    std::uint64_t folded =
        static_cast<std::uint64_t>(product & residue_prime) + static_cast<std::uint64_t>(product >> 61);
    folded = (folded & residue_prime) + (folded >> 61);
    return folded >= residue_prime ? folded - residue_prime : folded;
}

std::uint64_t power_mod(std::uint64_t base, std::uint64_t exponent)
{
    std::uint64_t result = 1;
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0)
            result = multiply_mod(result, base);
        base = multiply_mod(base, base);
    }
    return result;
}

} // namespace

std::uint64_t factorial_residue(unsigned long n, unsigned long zeros)
{
    std::uint64_t product = 1;
    std::uint64_t k = 2;
    // Two factors at a time: below 2^32 each, their product fits a word.
    for (; k < n; k += 2)
        product = multiply_mod(product, k * (k + 1));
    if (k == n)
        product = multiply_mod(product, k);
    // Dividing by 10^zeros is multiplying by the inverse of 10, 10^(p-2), that many times.
    const std::uint64_t tenth = power_mod(10, residue_prime - 2);
    return multiply_mod(product, power_mod(tenth, zeros));
}
