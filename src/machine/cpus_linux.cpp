#include "cpus.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include <sched.h>

#include "cgroup_limits_linux.hpp"

namespace {

unsigned affinity_cpus()
{
    // A set for 1024 CPUs first, larger ones while the system needs them.
    for (std::size_t cpus = 1024; cpus <= (std::size_t{1} << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr)
            return 1;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const bool got = sched_getaffinity(0, size, set) == 0;
        const int error = errno;
        const auto count = static_cast<unsigned>(CPU_COUNT_S(size, set));
        CPU_FREE(set);
        if (got)
            return count;
        if (error != EINVAL)
            return 1;
    }
    return 1;
}

} // namespace

unsigned available_cpus()
{
    unsigned count = affinity_cpus();
    // A CPU quota (a container's, say) counts as that many CPUs.
    if (const auto quota = cgroup_cpu_limit(""))
        count = std::min(count, *quota);
    return count > 0 ? count : 1;
}
