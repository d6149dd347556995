#include "stack_bounds.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

namespace {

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

// The calling thread's stack as the threads' library reserved it; zeros
// where it cannot be told.
Mapping thread_stack()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return {};
    void* low = nullptr;
    std::size_t size = 0;
    // Above the guard pages: the lowest address the thread may use.
    const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
    (void)pthread_attr_destroy(&attributes);
    if (!known)
        return {};
    const auto start = reinterpret_cast<std::uintptr_t>(low);
    return {start, start + size};
}

// The calling thread's stack: on the main thread, which grows its own on
// demand, what is mapped of it now.
Mapping own_stack()
{
    if (getpid() == gettid())
        return main_stack(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    return thread_stack();
}

} // namespace

std::uintptr_t stack_low_end() { return own_stack().low; }

std::uintptr_t stack_high_end() { return own_stack().high; }
