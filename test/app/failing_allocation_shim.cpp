// Preloaded into the program by the allocation-failure test: counts the
// allocations made once GMP's allocation functions are installed (the start
// of the program's own work) and, from the one numbered FAIL_ALLOCATION_AT
// on, fails every one as memory that has run out would. At exit it writes
// the count to the file ALLOCATION_COUNT_FILE, if that is set.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <gmp.h>

// glibc's own allocator, under the names it exports for wrappers like this.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t nmemb, std::size_t size);
extern "C" void* __libc_realloc(void* ptr, std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

std::atomic<bool> armed{false};
std::atomic<unsigned long> count{0};

// True when this allocation is to fail.
bool fails()
{
    if (!armed.load())
        return false;
    static const unsigned long first_failure = [] {
        const char* at = std::getenv("FAIL_ALLOCATION_AT");
        return at == nullptr ? 0UL : std::strtoul(at, nullptr, 10);
    }();
    const unsigned long number = ++count;
    if (first_failure == 0 || number < first_failure)
        return false;
    errno = ENOMEM;
    return true;
}

struct CountAtExit {
    CountAtExit(const CountAtExit&) = delete;
    CountAtExit& operator=(const CountAtExit&) = delete;
    CountAtExit() = default;
    ~CountAtExit()
    {
        const char* path = std::getenv("ALLOCATION_COUNT_FILE");
        if (path == nullptr)
            return;
        armed = false;
        if (std::FILE* file = std::fopen(path, "w")) {
            (void)std::fprintf(file, "%lu\n", count.load());
            (void)std::fclose(file);
        }
    }
} count_at_exit;

} // namespace

extern "C" {

void* malloc(std::size_t size) { return fails() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t nmemb, std::size_t size) { return fails() ? nullptr : __libc_calloc(nmemb, size); }

void* realloc(void* ptr, std::size_t size) { return fails() ? nullptr : __libc_realloc(ptr, size); }

// The program's large blocks, placed on huge pages' boundaries.
int posix_memalign(void** memptr, std::size_t alignment, std::size_t size)
{
    void* placed = fails() ? nullptr : __libc_memalign(alignment, size);
    if (placed == nullptr)
        return ENOMEM;
    *memptr = placed;
    return 0;
}

// The program installs its allocation functions for GMP before any of its
// own work: from here on, allocations count.
void __gmp_set_memory_functions(
    void* (*allocate)(std::size_t),
    void* (*reallocate)(void*, std::size_t,
                        std::size_t), // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    void (*release)(void*, std::size_t))
{
    using Install =
        void (*)(void* (*)(std::size_t), void* (*)(void*, std::size_t, std::size_t), void (*)(void*, std::size_t));
    const auto real = reinterpret_cast<Install>(dlsym(RTLD_NEXT, "__gmp_set_memory_functions"));
    real(allocate, reallocate, release);
    armed = true;
}
}
