#include "quotient_correction.hpp"

#include <stdexcept>

namespace {

[[noreturn]] void too_far()
{
    throw std::logic_error("una estimaci\xC3\xB3n del cociente se aparta m\xC3\xA1s de su cota");
}

} // namespace

long correct_quotient(mpz_ptr quotient, mpz_ptr remainder, mpz_srcptr divisor)
{
    long correction = 0;
    while (mpz_sgn(remainder) < 0 || mpz_cmp(remainder, divisor) >= 0) {
        if (correction == most_quotient_corrections || correction == -most_quotient_corrections)
            too_far();
        const bool under = mpz_sgn(remainder) >= 0;
        if (under) {
            mpz_sub(remainder, remainder, divisor);
            mpz_add_ui(quotient, quotient, 1);
        } else {
            mpz_add(remainder, remainder, divisor);
            mpz_sub_ui(quotient, quotient, 1);
        }
        correction += under ? 1 : -1;
    }
    if (mpz_sgn(quotient) < 0)
        too_far();
    return correction;
}
