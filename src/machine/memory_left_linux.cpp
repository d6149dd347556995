#include "memory_left.hpp"

#include <cstdio>
#include <cstdlib>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "cgroup_limits_linux.hpp"

namespace {

// glibc reserves this much address space for each heap it makes for
// threads (twice its largest mmap threshold), and the large turns let it
// make one (heap_tuning.hpp).
constexpr std::uint64_t thread_heap_reserve = std::uint64_t{64} << 20;

} // namespace

std::optional<std::uint64_t> memory_left() { return cgroup_memory_left(""); }

std::optional<std::uint64_t> address_space_left()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const std::uint64_t taken = address_space_mapped() + thread_heap_reserve;
    return limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
}

std::uint64_t thread_stack_bytes()
{
    pthread_attr_t defaults;
    std::size_t size = 0;
    if (pthread_getattr_default_np(&defaults) == 0) {
        (void)pthread_attr_getstacksize(&defaults, &size);
        (void)pthread_attr_destroy(&defaults);
    }
    // Its guard page comes on top; glibc's own default where none was told.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (size != 0 ? size : std::size_t{8} << 20) + page;
}

std::uint64_t address_space_mapped()
{
    // The first figure of statm: the pages mapped.
    char text[128] = {};
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (statm == nullptr)
        return 0;
    const bool read = std::fgets(text, sizeof text, statm) != nullptr;
    (void)std::fclose(statm);
    char* end = nullptr;
    const unsigned long long pages = read ? std::strtoull(text, &end, 10) : 0;
    if (end == text)
        return 0;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}
