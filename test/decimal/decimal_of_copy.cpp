/*
 * Tries the tree first, and takes the serial digits when it gives none, or at once for one thread
 * or x <= 0.
 */
#include "decimal_of_copy.hpp"

#include <optional>

#include "big_integer.hpp"
#include "computation.hpp"
#include "decimal.hpp"
#include "digits_text.hpp"

std::string decimal_digits_of_copy(mpz_srcptr x, unsigned threads, unsigned guard_limbs)
{
    if (threads <= 1 || mpz_sgn(x) <= 0)
        return text_of(serial_digits(x));
    const Computation work(threads, fastest_multiplier());
    DecimalScale scale(decimal_plan(mpz_sizeinbase(x, 10), threads, guard_limbs), work);
    // The fallback below still needs x after the conversion.
    BigInteger copy;
    mpz_set(copy.get(), x);
    const std::optional<Digits> digits = decimal_digits(copy.get(), scale, work);
    return digits ? text_of(*digits) : text_of(serial_digits(x));
}
