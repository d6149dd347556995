// A build without FLINT: every product is GMP's.
#include "fast_multiply.hpp"
#include "wrapped_multiply.hpp"

Multiplier fastest_multiplier() { return Multiplier::gmp; }

void multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, Multiplier /*multiplier*/, Scratch /*scratch*/)
{
    mpz_mul(product, a, b);
}

void multiply_on_transform_threads(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, Multiplier /*multiplier*/,
                                   unsigned /*threads*/, Scratch /*scratch*/)
{
    mpz_mul(product, a, b);
}

std::size_t wrapped_multiply(mpz_ptr /*product*/, mpz_srcptr /*a*/, mpz_srcptr /*b*/, std::size_t /*least_bits*/,
                             Multiplier /*multiplier*/, Scratch /*scratch*/)
{
    return 0;
}

struct WrappedFactor::Kept {};

WrappedFactor::WrappedFactor(mpz_srcptr value) : value_(value) {}

WrappedFactor::~WrappedFactor() = default;

std::size_t wrapped_multiply(mpz_ptr /*product*/, mpz_srcptr /*a*/, WrappedFactor& /*b*/, std::size_t /*least_bits*/,
                             std::size_t /*exact_from_bits*/, Multiplier /*multiplier*/, Scratch /*scratch*/)
{
    return 0;
}

void give_back_multiply_scratch(Multiplier /*multiplier*/) {}

void release_multiply_tables() {}

void install_multiply_memory_functions(const CheckedAllocation& /*functions*/) {}

void start_multiply_threads(unsigned /*workers*/) {}

bool multiply_threads_started() { return true; }
