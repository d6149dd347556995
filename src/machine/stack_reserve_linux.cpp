#include "stack_reserve.hpp"

#include <algorithm>
#include <alloca.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "memory_left.hpp"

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

struct Mapping {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
};

// The main thread's stack as mapped now, if `frame` is in it; zeros if
// not (under valgrind, whose own stack that mapping is) or if unknown.
Mapping main_stack(std::uintptr_t frame)
{
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr)
        return {};
    Mapping stack;
    char line[512];
    // Each line begins LOW-HIGH, in hexadecimal.
    while (stack.high == 0 && std::fgets(line, sizeof line, maps) != nullptr) {
        char* dash = nullptr;
        const std::uintptr_t low = std::strtoull(line, &dash, 16);
        if (std::strstr(line, "[stack]") != nullptr && *dash == '-')
            stack = {low, std::strtoull(dash + 1, nullptr, 16)};
    }
    (void)std::fclose(maps);
    return stack.low <= frame && frame < stack.high ? stack : Mapping{};
}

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
        const std::uintptr_t top = main_stack(here).high;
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

std::uintptr_t stack_low_end()
{
    if (getpid() == gettid())
        return main_stack(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))).low;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void* low = nullptr;
    std::size_t size = 0;
    // Above the guard pages: the lowest address the thread may use.
    const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
    (void)pthread_attr_destroy(&attributes);
    return known ? reinterpret_cast<std::uintptr_t>(low) : 0;
}
