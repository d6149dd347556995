// Linked into a second build of the program (factorial_spoiled_decimal) in
// front of the coefficients' reconstruction of products in base 10^19, by
// the linker's --wrap: the first range of coefficients that a product puts
// together gets one digit wrong, as a fault in that reconstruction would.
// FLINT's transform and this code are linked into the program statically,
// so no preloaded library can reach it; the linker can.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "decimal_transform.hpp"

// The names the linker gives the real function and this one (its mangled
// name behind __real_ and __wrap_); test/CMakeLists.txt names it too.
using PutTogether = DecimalCarry(std::uint64_t* digits, const double* residues, const DecimalTransform& shape,
                                 std::size_t first, std::size_t end);
PutTogether real_put_together __asm__("__real__Z30decimal_transform_put_togetherPmPKdRK16DecimalTransformmm");
PutTogether spoiled_put_together __asm__("__wrap__Z30decimal_transform_put_togetherPmPKdRK16DecimalTransformmm");

DecimalCarry spoiled_put_together(std::uint64_t* digits, const double* residues, const DecimalTransform& shape,
                                  std::size_t first, std::size_t end)
{
    static std::atomic<bool> done{false};
    const DecimalCarry carry = real_put_together(digits, residues, shape, first, end);
    // The lowest bit of a digit below 10^19 - 1 or of an even one: still a digit.
    if (end > first && !done.exchange(true))
        digits[first] ^= 1;
    return carry;
}
