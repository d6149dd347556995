#include "stack_bounds.hpp"

#include <windows.h>

std::uintptr_t stack_low_end()
{
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    // The reserve's lowest pages are its guard: callers keep a margin above it.
    return low;
}

std::uintptr_t stack_high_end()
{
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return high;
}
