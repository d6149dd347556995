// Preloaded into the program by the read-failure test: read() on standard
// input fails with EIO from the call numbered FAIL_READ_AT on, as a
// terminal or a disk that breaks in mid-dialogue would.
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using Read = ssize_t (*)(int, void*, std::size_t);

std::atomic<long> reads{0};

} // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc's names are reserved ones
extern "C" ssize_t read(int fd, void* buffer, std::size_t size)
{
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    static const char* const fail_at = std::getenv("FAIL_READ_AT");
    if (fd == STDIN_FILENO && fail_at != nullptr && ++reads >= std::strtol(fail_at, nullptr, 10)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, size);
}
