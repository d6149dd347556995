#include "factorial.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>

#include "big_integer.hpp"
#include "computation.hpp"
#include "cpus.hpp"
#include "decimal.hpp"
#include "decimal_factorial.hpp"
#include "factorial_product.hpp"
#include "factorial_residue.hpp"
#include "fast_multiply.hpp"
#include "heap_tuning.hpp"
#include "limb_digits.hpp"
#include "live_threads.hpp"
#include "memory_left.hpp"

namespace {

// Threads pay off from about this many digits each (below, starting and
// feeding them costs more than they save), up to the cap of most_threads,
// beyond which the large products side by side slowed each other more than
// they gained, and every thread's scratch raised the peak;
// doc/performance.md has the measurements.
constexpr std::size_t digits_per_thread = 250000;
// On one thread, from this many digits on the pool's path, which stops at
// its checkpoints, is as fast as GMP alone; below, GMP's single call is
// faster and over in well under a second. With the transform's products
// the pool's path is the faster from far fewer digits.
constexpr std::size_t pool_from_digits = 8000000;
constexpr std::size_t transform_pool_from_digits = 200000;
static_assert(transform_pool_from_digits < 2 * digits_per_thread,
              "below it a turn takes one thread, and GMP alone either way");

// The peak memory of a turn, per digit of its result, as the kernel counts
// it against a cgroup's limit (doc/performance.md has the measurements):
// GMP alone holds the number, its digits and its conversion's scratch; the
// pool's tree holds more of its products' scratch at once, and each thread
// adds some. In base 10^19 (the transform's route) no conversion holds a
// tree: the largest product's transform is the peak, with each prime's own
// run of the other operand where three threads or more form them side by
// side, so that its figure is one measured for each count of threads: the
// most of two sizes, a fifth more for the runs not seen, and more than for
// fewer threads.
constexpr double gmp_bytes_per_digit = 3.9;
constexpr double pool_bytes_per_digit = 4.8;
constexpr double extra_thread_bytes_per_digit = 0.6;
constexpr std::array<double, decimal_most_threads> decimal_bytes_per_digit = {6.0, 6.5, 7.0, 8.0, 8.2, 8.5};
constexpr std::uint64_t peak_overhead = std::uint64_t{4} << 20;
// A turn that needs less than this beyond the overhead does not read the
// limit: a group with so little left would have ended the program already.
constexpr std::uint64_t smallest_need_checked = std::uint64_t{1} << 20;

// 100! has 158 digits.
constexpr std::size_t most_tabled_digits = 158;

struct TabledDecimal {
    std::array<char, most_tabled_digits> digits;
    std::size_t size;
};

// Small factorials are most of what users ask for: a table made by the
// compiler, by long multiplication of decimal digits, so that such a turn
// needs no GMP and no heap, and cannot run out of memory.
constexpr std::array<TabledDecimal, largest_tabled_factorial + 1> make_tabled_factorials()
{
    std::array<TabledDecimal, largest_tabled_factorial + 1> table{};
    std::array<unsigned, most_tabled_digits> lowest_first{1};
    std::size_t size = 1;
    for (unsigned k = 0; k < table.size(); ++k) {
        unsigned carry = 0;
        for (std::size_t i = 0; k > 1 && i < size; ++i) {
            const unsigned product = lowest_first[i] * k + carry;
            lowest_first[i] = product % 10;
            carry = product / 10;
        }
        for (; carry != 0; carry /= 10)
            lowest_first[size++] = carry % 10;
        table[k].size = size;
        for (std::size_t i = 0; i < size; ++i)
            table[k].digits[i] = static_cast<char>('0' + lowest_first[size - 1 - i]);
    }
    return table;
}

constexpr auto tabled_factorials = make_tabled_factorials();
static_assert(tabled_factorials[largest_tabled_factorial].size == most_tabled_digits, "the table holds 100!");

// At least the number of digits of n!: log10(n!) from lgamma, plus one digit
// for its rounding.
std::size_t digits_bound(unsigned long n)
{
    return static_cast<std::size_t>(std::lgamma(static_cast<double>(n) + 1) / std::log(10.0)) + 2;
}

// How many of `threads` a number of at most `width` digits is worth, with
// `multiplier`'s products; 0 (GMP alone) stays 0.
unsigned threads_for_width(std::size_t width, unsigned threads, Multiplier multiplier)
{
    if (threads == 0)
        return 0;
    const unsigned most = multiplier == Multiplier::transform ? decimal_most_threads : most_threads;
    const auto taken = std::min<std::size_t>({threads, most, width / digits_per_thread});
    return std::max(static_cast<unsigned>(taken), 1U);
}

// The product against a residue formed apart from it: the conversion's own
// check compares the digits with whatever number it is given.
void check_product(mpz_srcptr product, unsigned long n, unsigned long zeros)
{
    const mp_limb_t residue =
        mpn_mod_1(mpz_limbs_read(product), static_cast<mp_size_t>(mpz_size(product)), residue_prime);
    if (residue != factorial_residue(n, zeros))
        throw std::logic_error("el producto no coincide con n!");
}

// n!, trailing zeros and all, by GMP alone: one call, which cannot stop halfway.
Digits gmp_alone_digits(unsigned long n)
{
    BigInteger product;
    mpz_fac_ui(product.get(), n);
    return serial_digits(product.get());
}

// Whether n! of `width` digits on `threads` threads (0: GMP alone asked
// for) with `multiplier`'s products goes through the pool.
bool through_pool(std::size_t width, unsigned threads, Multiplier multiplier)
{
    const std::size_t from = multiplier == Multiplier::transform ? transform_pool_from_digits : pool_from_digits;
    return threads >= 2 || (threads == 1 && width >= from);
}

// The way of multiplying that a turn of n! takes. The CPU is asked only
// where the pool may form the turn: CPUID is slow in a virtual machine, and
// below that GMP alone forms it whichever way the pool would multiply.
Multiplier multiplier_for(unsigned long n)
{
    return n > largest_tabled_factorial && digits_bound(n) >= transform_pool_from_digits ? fastest_multiplier()
                                                                                         : Multiplier::gmp;
}

// The plan for n! on `threads` threads (0: GMP alone asked for), as many as
// its size is worth, with no limit to fit in.
TurnPlan plan_on(unsigned long n, unsigned threads, Multiplier multiplier)
{
    TurnPlan plan;
    plan.n = n;
    if (n <= largest_tabled_factorial)
        return plan;
    plan.width = digits_bound(n);
    plan.multiplier = multiplier;
    threads = threads_for_width(plan.width, threads, multiplier);
    double per_digit = gmp_bytes_per_digit;
    if (through_pool(plan.width, threads, multiplier)) {
        plan.route = multiplier == Multiplier::transform ? Route::decimal : Route::pool;
        plan.threads = threads;
        per_digit = multiplier == Multiplier::transform
                        ? decimal_bytes_per_digit.at(threads - 1)
                        : pool_bytes_per_digit + extra_thread_bytes_per_digit * (threads - 1);
    } else {
        plan.route = Route::gmp_alone;
    }
    plan.peak_bytes = static_cast<std::uint64_t>(per_digit * static_cast<double>(plan.width)) + peak_overhead;
    return plan;
}

// The threads a turn started by `plan` starts, whose stacks take address
// space: the pool's workers, and the transform's the first time.
unsigned threads_started(const TurnPlan& plan)
{
    if (plan.route == Route::decimal)
        return plan.threads - 1;
    if (plan.route != Route::pool || plan.threads < 2)
        return 0;
    return plan.threads - 1 + (plan.multiplier == Multiplier::transform ? most_threads - 1 : 0);
}

bool fits(const TurnPlan& plan, const MemoryRoom& room)
{
    const std::uint64_t mapped = plan.peak_bytes + threads_started(plan) * room.stack_bytes;
    return (!room.resident || plan.peak_bytes <= *room.resident) &&
           (!room.address_space || mapped <= *room.address_space);
}

// The most of `threads` that the system runs at once now, the transform's
// own threads among them the first time on the pool's route, which then
// start: where the system runs fewer, half of them for the transform, the
// rest for the pool. The decimal route's products run on the pool alone.
unsigned threads_that_run(unsigned threads, const TurnPlan& plan)
{
    if (threads < 2)
        return threads;
    const unsigned transform_workers =
        plan.route == Route::pool && plan.multiplier == Multiplier::transform && !multiply_threads_started()
            ? most_threads - 1
            : 0;
    const unsigned wanted = threads - 1 + transform_workers;
    const unsigned live = threads_that_start(wanted);
    const unsigned taken = live >= wanted ? transform_workers : std::min(transform_workers, live / 2);
    start_multiply_threads(taken);
    return std::min(threads, live - taken + 1);
}

} // namespace

std::string_view small_factorial_decimal(unsigned long n)
{
    const TabledDecimal& decimal = tabled_factorials.at(n);
    return {decimal.digits.data(), decimal.size};
}

TurnPlan plan_turn(unsigned long n, unsigned threads, Multiplier multiplier, const MemoryRoom& room)
{
    // 0 stays 0: GMP alone asked for.
    const unsigned most = n <= largest_tabled_factorial ? 1 : threads_for_width(digits_bound(n), threads, multiplier);
    for (threads = most; threads >= 1; --threads) {
        const TurnPlan plan = plan_on(n, threads, multiplier);
        if (fits(plan, room))
            return plan;
    }
    const TurnPlan alone = plan_on(n, 0, multiplier);
    if (fits(alone, room))
        return alone;
    throw std::bad_alloc();
}

namespace {

// The turn's percentages: the product's, then the conversion's. Between
// them the reciprocal and the powers of 5, formed beside the product,
// count nothing of their own.
constexpr ProgressRange product_progress{0, 20};
constexpr ProgressRange conversion_progress{30, 100};

} // namespace

bool tree_digits(const TurnPlan& plan, TurnControl& control, const DigitsTaker& take)
{
    // The trailing zeros are written as zeros. What the conversion needs
    // that depends on the number of digits alone, known in advance, is
    // formed while the product is.
    const unsigned long zeros = factorial_trailing_zeros(plan.n);
    BigInteger product;
    const Computation work(plan.threads, plan.multiplier, &control);
    DecimalScale scale(decimal_plan(plan.width - zeros, plan.threads, plan.guard_limbs), work, [&] {
        const Timeline::Span span(work.timeline(), "product");
        factorial_without_zeros(product.get(), plan.n, work, product_progress);
        check_product(product.get(), plan.n, zeros);
    });
    std::optional<Digits> decimal = decimal_digits(product.get(), scale, work, zeros, conversion_progress);
    work.timeline().print();
    if (!decimal)
        return false;
    // The workers end, each giving back what it holds, while the digits go
    // out: on many threads that takes milliseconds, which the writing need
    // not wait for (doc/performance.md).
    work.end_workers();
    take(std::move(*decimal));
    return true;
}

std::optional<Digits> tree_digits(const TurnPlan& plan, TurnControl& control)
{
    std::optional<Digits> taken;
    if (!tree_digits(plan, control, [&](Digits&& digits) { taken = std::move(digits); }))
        return std::nullopt;
    return taken;
}

void decimal_route_digits(const TurnPlan& plan, TurnControl& control, const DigitsTaker& take)
{
    static_assert(limb_digits_modulus == residue_prime, "the digits' residue is the check's");
    const unsigned long zeros = factorial_trailing_zeros(plan.n);
    const Computation work(plan.threads, plan.multiplier, &control);
    DecimalLimbs limbs;
    {
        const Timeline::Span span(work.timeline(), "product");
        limbs = decimal_factorial_without_zeros(plan.n, work, {0, 97});
    }
    LimbDigits written;
    {
        const Timeline::Span span(work.timeline(), "digits");
        written = digits_of_limbs(limbs, zeros, work);
    }
    work.timeline().print();
    if (written.residue != factorial_residue(plan.n, zeros))
        throw std::logic_error("el producto no coincide con n!");
    work.end_workers();
    take(std::move(written.digits));
}

void factorial_decimal(const TurnPlan& plan, TurnControl& control, const DigitsTaker& take)
{
    switch (plan.route) {
    case Route::table:
        take(Digits(small_factorial_decimal(plan.n)));
        return;
    case Route::gmp_alone:
        take(gmp_alone_digits(plan.n));
        return;
    case Route::decimal:
        decimal_route_digits(plan, control, take);
        return;
    case Route::pool:
        break;
    }
    if (tree_digits(plan, control, take))
        return;
    // A digit in doubt: an exact conversion, by GMP alone.
    take(gmp_alone_digits(plan.n));
}

Digits factorial_decimal(const TurnPlan& plan, TurnControl& control)
{
    Digits taken;
    factorial_decimal(plan, control, [&](Digits&& digits) { taken = std::move(digits); });
    return taken;
}

void factorial_decimal(unsigned long n, TurnControl& control, const DigitsTaker& take)
{
    const Multiplier multiplier = multiplier_for(n);
    // Counting the CPUs and the memory reads the cgroup files: only where
    // threads would pay, or the memory could matter.
    const unsigned cpus = plan_on(n, most_threads, multiplier).threads >= 2 ? available_cpus() : 1;
    MemoryRoom room;
    if (plan_on(n, 1, multiplier).peak_bytes >= peak_overhead + smallest_need_checked)
        room = {memory_left(), address_space_left(), thread_stack_bytes()};
    TurnPlan plan = plan_turn(n, cpus, multiplier, room);
    if (plan.route == Route::pool || plan.route == Route::decimal) {
        // Before the turn's first thread, the trial's among them: each
        // thread that glibc gives a heap of its own before it is told
        // otherwise keeps it, with its reserve of address space.
        tune_heap_for_large_turns();
        const unsigned running = threads_that_run(plan.threads, plan);
        if (running < plan.threads)
            plan = plan_turn(n, running, multiplier, room);
    }
    factorial_decimal(plan, control, take);
}

Digits factorial_decimal(unsigned long n, TurnControl& control)
{
    Digits taken;
    factorial_decimal(n, control, [&](Digits&& digits) { taken = std::move(digits); });
    return taken;
}
