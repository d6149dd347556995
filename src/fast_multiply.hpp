#pragma once

#include <cstddef>

#include <gmp.h>

// The product of two numbers on the calling thread, by the fastest method
// this build and this CPU have: FLINT's small-prime transform for large
// operands, GMP's mpz_mul for the rest. Every large product of the program
// comes here; its threads come from cutting the operands up around it
// (parallel_multiply.hpp, toom_multiply.hpp).

enum class Multiplier {
    gmp,       // mpz_mul alone
    transform, // FLINT's transform from transform_from_limbs on, mpz_mul below
};

// From this many limbs in the shorter operand on, the transform is faster
// than mpz_mul (doc/performance.md).
constexpr std::size_t transform_from_limbs = 2000;

// `transform` where the program was built with FLINT and this CPU runs its
// code (x86-64-v3: AVX2, FMA, BMI2 and the rest, with the system saving the
// vector registers); `gmp` elsewhere.
Multiplier fastest_multiplier();

// product = a * b by `multiplier`; product may be a or b. Exact either way.
void multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, Multiplier multiplier);

// Frees what the calling thread's transforms keep for the next ones (their
// tables of roots of unity). A thread that multiplied calls it before it
// ends; the next product makes them anew.
void release_multiply_tables();

// Routes the transform's allocations through functions that end the program
// when memory runs out, as GMP's do (failure.hpp). Call once, before any product.
void install_multiply_memory_functions();
