#pragma once

#include <cstddef>
#include <cstdint>

// The base of numbers in base 10^19, and the division by it that their
// products' carries take. Plain constants and a function of internal
// linkage: each file that includes this compiles its own copy for its own
// CPU level (the transform's file is built for x86-64-v3), where a shared
// inline copy could be linked in its x86-64-v3 form for every caller.

constexpr std::uint64_t decimal_limb_base = 10000000000000000000ULL;
constexpr std::size_t decimal_limb_digits = 19;

struct DecimalDivided {
    std::uint64_t quotient;
    std::uint64_t remainder;
};

// (high * 2^64 + low) / decimal_limb_base, for high < decimal_limb_base:
// the base's top bit is set, so that the quotient comes from two products
// by its reciprocal, floor((2^128 - 1) / base) - 2^64 (Moller and
// Granlund's division), and at most two corrections.
static inline DecimalDivided divide_by_decimal_base(std::uint64_t high, std::uint64_t low)
{
    __extension__ using Wide = unsigned __int128; // GCC's and clang's, on 64-bit targets
    constexpr std::uint64_t base = decimal_limb_base;
    constexpr auto reciprocal = static_cast<std::uint64_t>(~Wide{0} / base);
    Wide estimate = static_cast<Wide>(reciprocal) * high;
    estimate += (static_cast<Wide>(high) << 64) | low;
    std::uint64_t quotient = static_cast<std::uint64_t>(estimate >> 64) + 1;
    std::uint64_t remainder = low - quotient * base;
    if (remainder > static_cast<std::uint64_t>(estimate)) {
        --quotient;
        remainder += base;
    }
    if (remainder >= base) {
        ++quotient;
        remainder -= base;
    }
    return {quotient, remainder};
}
