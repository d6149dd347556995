#pragma once

#include <cstddef>

#include <gmp.h>

// The product of two numbers by the fastest method this build and this CPU
// have: FLINT's small-prime transform for large operands, GMP's mpz_mul for
// the rest. Every large product of the program comes here, on the calling
// thread or, for the transform, on FLINT's threads beside it too.

enum class Multiplier {
    gmp,       // mpz_mul alone
    transform, // FLINT's transform from transform_from_limbs on, mpz_mul below
};

// From this many limbs in the shorter operand on, the transform is faster
// than mpz_mul (doc/performance.md); from transform_unbalanced_from_limbs
// already where the longer is at least half as long again, which mpz_mul
// cuts into several balanced products.
constexpr std::size_t transform_from_limbs = 1000;
constexpr std::size_t transform_unbalanced_from_limbs = 500;

// From a product of this many limbs on, a product by the transform on one
// thread alone takes a lean form, in less scratch: at that size FLINT's own
// would hold about six bytes per byte of product beside a turn's largest
// numbers. Below, FLINT's is the faster (doc/performance.md).
constexpr std::size_t lean_from_limbs = std::size_t{1} << 17;

// Whether the transform takes a product of operands of these lengths.
constexpr bool transform_pays(std::size_t a_limbs, std::size_t b_limbs)
{
    const std::size_t shorter = a_limbs < b_limbs ? a_limbs : b_limbs;
    const std::size_t longer = a_limbs < b_limbs ? b_limbs : a_limbs;
    return shorter >= transform_from_limbs || (shorter >= transform_unbalanced_from_limbs && 2 * longer >= 3 * shorter);
}

// `transform` where the program was built with FLINT and this CPU runs its
// code (x86-64-v3: AVX2, FMA, BMI2 and the rest, with the system saving the
// vector registers); `gmp` elsewhere.
Multiplier fastest_multiplier();

// What the calling thread does with the transform's scratch after a
// product: one block per thread, grown to the thread's largest product.
enum class Scratch {
    kept,       // held for the next products: the fastest where one thread makes them all
    given_back, // freed where several times what the product needed: each
                // of several threads would hold the block of its largest
};

// product = a * b by `multiplier`; product may be a or b. Exact either way.
void multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, Multiplier multiplier, Scratch scratch = Scratch::kept);

// The same on up to `threads` threads where the transform multiplies (at
// most six, and three of four, where more cost more than they give):
// FLINT's own, which share one transform, started by start_multiply_threads.
// Where it does not, as multiply().
void multiply_on_transform_threads(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, Multiplier multiplier, unsigned threads,
                                   Scratch scratch = Scratch::kept);

// Frees the calling thread's transform scratch, whatever its size: for a
// thread whose largest products are done, before smaller ones, which then
// make their own smaller block. `multiplier` is the computation's: with
// gmp there is nothing to free.
void give_back_multiply_scratch(Multiplier multiplier);

// Frees what the calling thread's transforms keep for the next ones (their
// tables of roots of unity). A thread that multiplied calls it before it
// ends; the next product makes them anew.
void release_multiply_tables();

// Where the transform's memory comes from: functions that return a block,
// or end the program when memory runs out, as GMP's do; and what ends it
// when one of the transform's threads cannot be started. Handed down by
// the program (failure.hpp), which alone says how it ends.
struct CheckedAllocation {
    void* (*allocate)(std::size_t size);
    void* (*allocate_zeroed)(std::size_t count, std::size_t size);
    void* (*reallocate)(void* block, std::size_t size);
    void (*release)(void* block);
    void (*out_of_memory)(); // does not return
};

// Routes the transform's allocations, and its failed thread starts,
// through `functions`. Call once, before any product.
void install_multiply_memory_functions(const CheckedAllocation& functions);

// Starts `workers` threads for the transform, beside the caller, where this
// CPU has it, once: later calls change nothing, but for a first call with
// 0 workers, which starts none and leaves the start to a later call. Call
// from one thread at a time (a turn's), before the products that would take
// them, with no more workers than the system will run at once
// (threads_that_start): a thread that cannot be started ends the program
// as memory that runs out does.
void start_multiply_threads(unsigned workers);

// Whether the transform's threads have been started, or need none (a CPU or
// build without the transform).
bool multiply_threads_started();
