// Preloaded into the program by the internal-error test: GMP's mpz_tdiv_qr
// with a quotient far too large, as a fault in the arithmetic would give, so
// that the program's own consistency checks have something to catch.
#include <dlfcn.h>
#include <gmp.h>

using Division = void (*)(mpz_ptr, mpz_ptr, mpz_srcptr, mpz_srcptr);

// The name GMP's header gives mpz_tdiv_qr, so that the program's calls land here.
extern "C" void __gmpz_tdiv_qr(mpz_ptr quotient, mpz_ptr remainder, mpz_srcptr dividend,
                               mpz_srcptr divisor) // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    static const auto real = reinterpret_cast<Division>(dlsym(RTLD_NEXT, "__gmpz_tdiv_qr"));
    real(quotient, remainder, dividend, divisor);
    mpz_mul_2exp(quotient, quotient, 64);
}
