// Products by FLINT's small-prime transform (its fft_small module), built
// for x86-64-v3 and called only where the CPU has that level.
#include "fast_multiply.hpp"

#include <algorithm>
#include <cpuid.h>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>

#include <flint/flint.h>
#include <flint/mpn_extras.h>
#include <flint/thread_pool.h>

#include "big_integer.hpp"
#include "lean_transform.hpp"
#include "transform_buffer.hpp"
#include "wrapped_multiply.hpp"
#include "wrapped_transform.hpp"

namespace {

// Where CPUID shows a feature: the leaf asked for, the register and the bit.
enum class Register { ebx, ecx };
struct Feature {
    unsigned leaf;
    Register where;
    unsigned bit;
};

// Each feature of x86-64-v3 that the compiler may have used anywhere in FLINT.
constexpr Feature x86_64_v3[] = {
    {1, Register::ecx, 12},         // FMA
    {1, Register::ecx, 22},         // MOVBE
    {1, Register::ecx, 27},         // OSXSAVE: XGETBV tells what the system saves
    {1, Register::ecx, 28},         // AVX
    {1, Register::ecx, 29},         // F16C
    {7, Register::ebx, 3},          // BMI1
    {7, Register::ebx, 5},          // AVX2
    {7, Register::ebx, 8},          // BMI2
    {0x80000001, Register::ecx, 5}, // LZCNT
};

bool has(const Feature& feature)
{
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid_count(feature.leaf, 0, &a, &b, &c, &d) == 0)
        return false;
    return (((feature.where == Register::ebx ? b : c) >> feature.bit) & 1U) != 0;
}

// The CPU has every feature, and the system saves the vector registers
// (XCR0's SSE and AVX state): without that, AVX instructions fault even on
// a CPU that has them.
bool runs_x86_64_v3()
{
    if (!std::all_of(std::begin(x86_64_v3), std::end(x86_64_v3), has))
        return false;
    unsigned xcr0 = 0;
    unsigned xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
    constexpr unsigned sse_and_avx_state = 0x6;
    return (xcr0 & sse_and_avx_state) == sse_and_avx_state;
}

// FLINT's transform itself (fft_small.h, whose inline vector code needs
// x86-64-v3 in every file that includes it): flint_mpn_mul would hand the
// unbalanced products that transform_pays takes below FLINT's own
// threshold to mpn_mul.
extern "C" void mpn_mul_default_mpn_ctx(mp_ptr product, mp_srcptr a, mp_size_t a_limbs, mp_srcptr b, mp_size_t b_limbs);

// product = a * b for operands that transform_pays, magnitudes first:
// FLINT takes the longer operand first, and writes to limbs of neither
// operand. On `threads` of FLINT's, or lean on one.
void transform_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, unsigned threads)
{
    if (threads <= 1 && mpz_size(a) + mpz_size(b) >= lean_from_limbs && transform_lean_multiply(product, a, b))
        return;
    const int sign = mpz_sgn(a) * mpz_sgn(b);
    const bool square = a == b;
    if (mpz_size(a) < mpz_size(b))
        std::swap(a, b);
    const auto a_limbs = static_cast<mp_size_t>(mpz_size(a));
    const auto b_limbs = static_cast<mp_size_t>(mpz_size(b));
    BigInteger result;
    mp_ptr limbs = mpz_limbs_write(result.get(), a_limbs + b_limbs);
    if (square)
        flint_mpn_sqr(limbs, mpz_limbs_read(a), a_limbs);
    else
        mpn_mul_default_mpn_ctx(limbs, mpz_limbs_read(a), a_limbs, mpz_limbs_read(b), b_limbs);
    const mp_size_t size = a_limbs + b_limbs; // a top limb of 0 is dropped here
    mpz_limbs_finish(result.get(), sign < 0 ? -size : size);
    mpz_swap(product, result.get());
}

// The transform's scratch a thread keeps after a product of `product_limbs`
// where it gives it back: its block serves the next products of about the
// size, as a phase's are, and a large block several times what this product
// needed (about 6 bytes per byte of product), left by larger products, is
// given back rather than held beside every later number. Smaller blocks
// are kept: given back after each product, their allocation and first
// touch cost a sixth of a one-CPU turn's time (doc/performance.md).
std::size_t kept_transform_buffer_bytes(std::size_t product_limbs)
{
    constexpr std::size_t bytes_per_limb = sizeof(mp_limb_t) * 16;
    constexpr std::size_t always_kept = std::size_t{8} << 20;
    return std::max(always_kept, product_limbs * bytes_per_limb);
}

// What ends the program where FLINT cannot start a thread: FLINT's calls
// of pthread_create (below) reach it with no context of ours, so it is
// kept here, set once before any product, as FLINT keeps the allocation
// functions it is given.
void (*&thread_start_failed())()
{
    static void (*handler)() = nullptr;
    return handler;
}

} // namespace

Multiplier fastest_multiplier()
{
    // CPUID traps to the hypervisor in a virtual machine: the program asks
    // only for large turns (factorial.cpp) and once per pool.
    return runs_x86_64_v3() ? Multiplier::transform : Multiplier::gmp;
}

namespace {

// multiply() on up to `threads` of FLINT's threads.
void multiply_on(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, Multiplier multiplier, unsigned threads, Scratch scratch)
{
    if (multiplier != Multiplier::transform || !transform_pays(mpz_size(a), mpz_size(b))) {
        mpz_mul(product, a, b);
        return;
    }
    const std::size_t product_limbs = mpz_size(a) + mpz_size(b);
    transform_multiply(product, a, b, threads);
    if (scratch == Scratch::given_back)
        give_back_transform_buffer(kept_transform_buffer_bytes(product_limbs));
}

// The threads one product takes where `threads` are offered: at most
// six, and three in place of four. From 4 threads on, FLINT takes as many
// primes as the threads it is given, or a multiple (each thread transforms
// whole primes' residues): on 4 and on 8, eight primes, whose
// reconstruction costs about twice four's for each bit of the product, and
// whose residues and buffer (primes and threads, times the length) are the
// largest; on 3 and 6, six. Six of 8 kept 10000000! faster and smaller and
// 1000000! as it was, three of 4 both smaller (doc/performance.md).
constexpr unsigned transform_threads(unsigned threads)
{
    if (threads == 4)
        return 3;
    return std::clamp(threads, 1U, 6U);
}

} // namespace

void multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, Multiplier multiplier, Scratch scratch)
{
    multiply_on(product, a, b, multiplier, 1, scratch);
}

void multiply_on_transform_threads(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, Multiplier multiplier, unsigned threads,
                                   Scratch scratch)
{
    // How many of FLINT's threads the calling thread may take, for this
    // product alone; FLINT hands out only those that are free.
    threads = transform_threads(threads);
    _flint_set_num_workers(static_cast<int>(threads) - 1);
    multiply_on(product, a, b, multiplier, threads, scratch);
    _flint_set_num_workers(0);
}

namespace {

// Whether the transform may wrap a product of these operands.
bool may_wrap(mpz_srcptr a, mpz_srcptr b, Multiplier multiplier)
{
    return multiplier == Multiplier::transform && std::min(mpz_size(a), mpz_size(b)) >= wrap_from_limbs;
}

// The scratch after a product wrapped at `wrap` bits (0: none), as multiply() leaves it.
std::size_t after_wrapped(std::size_t wrap, Scratch scratch)
{
    if (wrap != 0 && scratch == Scratch::given_back)
        give_back_transform_buffer(kept_transform_buffer_bytes(wrap / GMP_NUMB_BITS));
    return wrap;
}

} // namespace

std::size_t wrapped_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, std::size_t least_bits, Multiplier multiplier,
                             Scratch scratch)
{
    if (!may_wrap(a, b, multiplier))
        return 0;
    return after_wrapped(transform_wrapped_multiply(product, a, b, least_bits), scratch);
}

struct WrappedFactor::Kept {
    std::mutex lock; // over the forming of transform, which is then only read
    TransformedFactor transform;
};

WrappedFactor::WrappedFactor(mpz_srcptr value) : value_(value), kept_(std::make_unique<Kept>()) {}

WrappedFactor::~WrappedFactor() { flint_aligned_free(kept_->transform.residues); }

std::size_t wrapped_multiply(mpz_ptr product, mpz_srcptr a, WrappedFactor& b, std::size_t least_bits,
                             std::size_t exact_from_bits, Multiplier multiplier, Scratch scratch)
{
    if (!may_wrap(a, b.value(), multiplier))
        return 0;
    {
        // The first product at a wrap forms the factor's transform; those
        // beside it wait for it rather than form their own.
        const std::lock_guard<std::mutex> forming(b.kept_->lock);
        if (b.kept_->transform.residues == nullptr)
            transform_keep_factor(b.kept_->transform, mpz_size(a), b.value(), least_bits);
    }
    return after_wrapped(
        transform_wrapped_multiply(product, a, b.value(), least_bits, exact_from_bits, b.kept_->transform), scratch);
}

void give_back_multiply_scratch(Multiplier multiplier)
{
    if (multiplier == Multiplier::transform)
        give_back_any_transform_buffer();
}

void release_multiply_tables() { flint_cleanup(); }

void install_multiply_memory_functions(const CheckedAllocation& functions)
{
    thread_start_failed() = functions.out_of_memory;
    __flint_set_memory_functions(functions.allocate, functions.allocate_zeroed, functions.reallocate,
                                 functions.release);
}

void start_multiply_threads(unsigned workers)
{
    if (multiply_threads_started() || workers == 0)
        return;
    flint_set_num_threads(static_cast<int>(workers) + 1);
    _flint_set_num_workers(0); // this thread's products take FLINT's threads only when asked
}

bool multiply_threads_started()
{
    return global_thread_pool_initialized != 0 || fastest_multiplier() != Multiplier::transform;
}

// FLINT waits for each thread it starts, without looking at whether it
// started: one that did not would hang the program. The link sends FLINT's
// calls here (--wrap=pthread_create), and a failure ends the program; the
// trial of the turn's plan (threads_that_start) makes that rare.
extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, // NOLINT: the linker's name
                                     void* (*start)(void*), void* argument);
extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, // NOLINT: the linker's name
                                     void* (*start)(void*), void* argument)
{
    if (__real_pthread_create(thread, attributes, start, argument) != 0) {
        if (thread_start_failed() != nullptr)
            thread_start_failed()();
        std::abort(); // installed before any product: never reached
    }
    return 0;
}
