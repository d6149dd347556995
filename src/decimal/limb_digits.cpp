/*
 * Turns a number in base 10^19 into decimal text and, from the same limbs, its residue modulo 2^61
 * - 1. The top limb is written first, as its leading zeros decide where the digits begin. The
 * limbs below are cut into ranges, each with its own stretch of the block and its own residue
 * slot, so they need no lock; the slots are added up after fork_halves.
 */
#include "limb_digits.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace {

__extension__ using Wide = unsigned __int128; // GCC's and clang's, on 64-bit targets

constexpr std::uint64_t modulus = limb_digits_modulus;

// x mod 2^61 - 1, for x below 2^122: the bits above 61 fold onto those below.
std::uint64_t reduce(Wide x)
{
    std::uint64_t r = static_cast<std::uint64_t>(x & modulus) + static_cast<std::uint64_t>(x >> 61);
    r = (r & modulus) + (r >> 61);
    // The second fold can leave the modulus itself: 2^62 - 2 gives (2^61 - 2) + 1, which must
    // become 0.
    return r >= modulus ? r - modulus : r;
}

std::uint64_t multiply_mod(std::uint64_t a, std::uint64_t b) { return reduce(static_cast<Wide>(a) * b); }

std::uint64_t power_mod(std::uint64_t base, std::size_t exponent)
{
    // Square and multiply: exponent 5 takes base and base^4; exponent 0 gives 1.
    std::uint64_t power = 1;
    for (; exponent != 0; exponent >>= 1, base = multiply_mod(base, base))
        if ((exponent & 1) != 0)
            power = multiply_mod(power, base);
    return power;
}

// The two digits of each number below 100.
constexpr std::array<char, 200> make_pairs()
{
    std::array<char, 200> made{};
    for (std::size_t i = 0; i < 100; ++i) {
        made[2 * i] = static_cast<char>('0' + i / 10);
        made[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return made;
}
constexpr std::array<char, 200> pairs = make_pairs();

// The 19 digits of a limb, leading zeros and all, into to[0, 19).
void write_limb(char* to, std::uint64_t limb)
{
    // 19 is odd: one digit goes alone, the other 18 as nine pairs.
    to[18] = static_cast<char>('0' + limb % 10);
    limb /= 10;
    for (std::size_t k = 18; k > 0; k -= 2) {
        const std::size_t pair = limb % 100;
        limb /= 100;
        to[k - 2] = pairs[2 * pair];
        to[k - 1] = pairs[2 * pair + 1];
    }
}

} // namespace

LimbDigits digits_of_limbs(const DecimalLimbs& x, std::size_t zeros, const Computation& work)
{
    if (x.empty()) {
        LimbDigits zero{Digits(1 + zeros), 0};
        std::fill_n(zero.digits.block(), 1 + zeros, '0');
        zero.digits.keep(0, 1);
        return zero;
    }
    const std::size_t top = x.size() - 1;
    LimbDigits result{Digits(x.size() * decimal_limb_digits + zeros), 0};
    // The top limb's digits start where its leading zeros end.
    char* const block = result.digits.block();
    write_limb(block, x[top]);
    std::size_t first = 0;
    // Needs a nonzero top limb to stop.
    while (block[first] == '0')
        ++first;
    // Limb i below the top is at digits (top - 1 - i) * 19 after the top one's.
    const std::size_t threads = std::max(work.threads(), 1U);
    // Rounded up: 10 limbs on 4 threads go 3, 3, 3, 1. A lone limb gives 0 and no ranges.
    const std::size_t per_range = (top + threads - 1) / std::max<std::size_t>(threads, 1);
    const std::size_t ranges = per_range == 0 ? 0 : (top + per_range - 1) / per_range;
    std::vector<std::uint64_t> residues(ranges + 1, 0);
    // 10^19 - 4 * (2^61 - 1), below 2^60, which keeps residue * base + x[i] under reduce's 2^122.
    const std::uint64_t base = decimal_limb_base % modulus;
    const auto range = [&](std::size_t r) {
        const std::size_t low = r * per_range;
        const std::size_t high = std::min(low + per_range, top);
        std::uint64_t residue = 0;
        for (std::size_t i = high; i-- > low;) {
            write_limb(block + decimal_limb_digits * (top - i), x[i]);
            residue = reduce(static_cast<Wide>(residue) * base + x[i]);
        }
        // The range's residue counts from its own lowest limb; base^low puts it in place.
        residues[r] = multiply_mod(residue, power_mod(base, low));
    };
    if (ranges > 0)
        fork_halves(work, 0, ranges, range);
    residues[ranges] = multiply_mod(x[top] % modulus, power_mod(base, top));
    // These zeros are not in the residue, which is x's alone.
    std::fill_n(block + decimal_limb_digits * x.size(), zeros, '0');
    for (const std::uint64_t residue : residues)
        result.residue = reduce(static_cast<Wide>(result.residue) + residue);
    result.digits.keep(first, decimal_limb_digits * x.size() + zeros - first);
    return result;
}
