#include "stack_reserve.hpp"

#include <algorithm>
#include <alloca.h>
#include <cstdint>

#include <sys/resource.h>

#include "memory_left.hpp"
#include "stack_bounds.hpp"

namespace {

// GMP's temporaries of one call tree stay well below this.
constexpr std::size_t wanted = std::size_t{1} << 20;
// The frames of the calls below, and what the kernel keeps free.
constexpr std::size_t slack = std::size_t{32} << 10;

// The kernel sets the stack's top a random amount, less than this, below
// the top of its mapping, and the program maps some more as it starts: a
// figure found on one run must hold for the next.
constexpr std::size_t placement_spread = std::size_t{16} << 10;
// What the program maps after this, before its first prompt (its buffers,
// the line editor's tables); a later allocation that fails is reported.
constexpr std::size_t mapped_after_start = std::size_t{1} << 20;

std::size_t kib_rounded_up(std::size_t bytes) { return (bytes + 1023) / 1024; }

// The size is known only at run time, and the stack is what is to grow.
[[gnu::noinline]] void touch(std::size_t bytes)
{
    // cppcheck-suppress allocaCalled
    auto* reserve = static_cast<volatile char*>(alloca(bytes));
    reserve[0] = 0;
    reserve[bytes - 1] = 0;
}

} // namespace

StartLimit reserve_stack()
{
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::size_t least = slack + least_stack_kib * 1024;
    std::size_t grown = wanted;
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
        const std::uintptr_t top = stack_high_end();
        const std::size_t used = top != 0 ? top - here : 0;
        if (stack.rlim_cur < used + least)
            return {StartLimit::Kind::stack, kib_rounded_up(used + least + placement_spread)};
        grown = std::min<std::size_t>(grown, stack.rlim_cur - used - slack);
    }
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        // The stack's growth is mapped like any other memory, and fails
        // just as silently.
        const auto mapped = static_cast<std::size_t>(address_space_mapped());
        if (space.rlim_cur < mapped + least + mapped_after_start)
            return {StartLimit::Kind::address_space,
                    kib_rounded_up(mapped + least + mapped_after_start + placement_spread)};
        grown = std::min<std::size_t>(grown, space.rlim_cur - mapped - mapped_after_start);
    }
    touch(grown);
    return {};
}
