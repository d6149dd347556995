#include "cpus.hpp"

#include <windows.h>

unsigned available_cpus()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    // A process that spans several processor groups (more than 64 CPUs) gets
    // no mask: it may run on all of them.
    const auto count = static_cast<unsigned>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
    return count > 0 ? count : 1;
}
