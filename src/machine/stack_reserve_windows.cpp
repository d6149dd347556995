#include "stack_reserve.hpp"

#include <windows.h>

// Windows reserves each thread's whole stack when it starts (its size is
// the executable's, set at link time) and commits pages as they are used:
// there is nothing to grow, and no limit to check.
StartLimit reserve_stack() { return {}; }

std::uintptr_t stack_low_end()
{
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    // The reserve's lowest pages are its guard: callers keep a margin above it.
    return low;
}
