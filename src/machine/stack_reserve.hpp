#pragma once

#include <cstddef>
#include <cstdint>

// The main thread's stack holds GMP's temporaries. On Linux it grows as it
// is used, and where the address space is limited (ulimit -v) that growth
// can fail with no allocation to report it: the program would die of
// SIGSEGV inside GMP. So it is grown once, at the start, by what GMP's
// temporaries of one call tree take, or as far as the stack's own limit
// (ulimit -s) allows; the pages stay untouched and cost no memory.

// The least stack GMP's temporaries run in, beyond what is in use at the start.
constexpr std::size_t least_stack_kib = 320;

// What keeps the program from starting: a limit too small for the stack
// it must grow, and the least value of that limit that would do, in KiB
// (as ulimit counts), whatever the system's placement of the stack.
struct StartLimit {
    enum class Kind {
        none,
        stack,         // ulimit -s
        address_space, // ulimit -v
    };
    Kind kind = Kind::none;
    std::size_t needed_kib = 0;
};

// Grows the stack as above and returns Kind::none; or, where its limit, or
// the address space left under an address-space limit, leaves less than
// least_stack_kib, grows nothing and says which limit and what it would
// take: the program must not go on, or it may die of SIGSEGV.
StartLimit reserve_stack();
