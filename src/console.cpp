#include "console.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include "cpu_quota.hpp"
#include "line_editor.hpp"
#include "terminal_type.hpp"
#endif

namespace {

#ifdef _WIN32
// _read and _write take an unsigned int count; text mode stays on, so "\n"
// goes out as CR LF and a typed CR LF comes in as "\n".
using Count = unsigned int;
constexpr std::size_t max_chunk = INT_MAX;
long read_some(char* buffer, Count size) { return _read(0, buffer, size); }
long write_some(int fd, const char* bytes, Count size)
{
    const long put = _write(fd, bytes, size);
    // The CRT calls a pipe whose reader has gone EINVAL; name it for what it is.
    const unsigned long reason = _doserrno;
    if (put < 0 && (reason == ERROR_NO_DATA || reason == ERROR_BROKEN_PIPE || reason == ERROR_PIPE_NOT_CONNECTED))
        errno = EPIPE;
    return put;
}
// The CRT's descriptors have nothing to wait on; a short pause keeps a retry from spinning.
void wait_for_input() { Sleep(1); }
void wait_for_output(int /*fd*/) { Sleep(1); }
// CLS into a file or a pipe writes a form feed there instead of clearing anything.
bool output_is_terminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}
#else
using Count = std::size_t;
constexpr std::size_t max_chunk = SSIZE_MAX;
long read_some(char* buffer, Count size) { return ::read(STDIN_FILENO, buffer, size); }
long write_some(int fd, const char* bytes, Count size) { return ::write(fd, bytes, size); }

// Another program may have left a shared descriptor non-blocking: its
// EAGAIN means "not yet", so wait until the descriptor is ready. Any poll
// result, an error or hang-up included, is answered by the next read or write.
void wait_until_ready(int fd, short events)
{
    pollfd ready{fd, events, 0};
    (void)poll(&ready, 1, -1);
}
void wait_for_input() { wait_until_ready(STDIN_FILENO, POLLIN); }
void wait_for_output(int fd) { wait_until_ready(fd, POLLOUT); }
// A terminal that understands the clear-screen sequence; pipes, files and
// dumb or unknown terminals get the dialogue alone.
bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1 && terminal_type_known(); }
#endif

Count chunk(std::size_t size) { return static_cast<Count>(std::min(size, max_chunk)); }

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Every byte to `fd`, EAGAIN waited out; 0, or the errno of the failure. A
// write that makes no progress is a failure too.
int write_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const long put = write_some(fd, bytes, chunk(size));
        if (put > 0) {
            bytes += put;
            size -= static_cast<std::size_t>(put);
        } else if (put < 0 && would_block(errno)) {
            wait_for_output(fd);
        } else if (put == 0 || errno != EINTR) {
            return put == 0 ? EIO : errno;
        }
    }
    return 0;
}

} // namespace

void use_utf8_console()
{
#ifdef _WIN32
    // Results are ignored: without a console the program simply goes on.
    std::setlocale(LC_ALL, ".UTF-8");
    SetConsoleOutputCP(65001);
    SetConsoleCP(65001);
#endif
    // Elsewhere the UTF-8 bytes are written and read as they stand.
}

void prepare_console()
{
    use_utf8_console();
    if (!output_is_terminal())
        return;
#ifdef _WIN32
    std::system("cls");
#else
    static constexpr char clear[] = "\x1b[H\x1b[2J\x1b[3J";
    try {
        StandardOutput().write(clear, sizeof clear - 1);
    } catch (const WriteError&) {
        // Not reported here: the title's write fails the same way and says so.
    }
#endif
}

void with_standard_streams(void (*work)(Source&, Sink&))
{
    StandardOutput output;
#ifndef _WIN32
    // The Windows console edits lines and keeps their history itself. libedit
    // decodes the prompt by the locale's character set, and in the C locale
    // it crashes on the prompt's accents: without UTF-8, no line editor.
    if (isatty(STDIN_FILENO) == 1 && output_is_terminal() && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
        LineEditor editor(output);
        work(editor, editor);
        return;
    }
#endif
    StandardInput input;
    work(input, output);
}

StandardOutput::StandardOutput()
{
#ifdef F_SETPIPE_SZ
    // Into a pipe, each write waits until the reader has taken the last one;
    // a larger pipe takes the 64 KiB buffer whole, and the program goes on.
    // Not a pipe, or not allowed: nothing changes.
    (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
}

std::size_t StandardInput::read(char* buffer, std::size_t capacity, Question /*question*/)
{
    for (;;) {
        const long got = read_some(buffer, chunk(capacity));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (would_block(errno))
            wait_for_input();
        else if (errno != EINTR)
            throw ReadError(errno);
    }
}

void StandardOutput::write(const char* bytes, std::size_t size)
{
    const int error = write_all(1, bytes, size);
    if (error != 0)
        throw WriteError(error);
}

void write_error_line(std::initializer_list<std::string_view> pieces)
{
    // Standard error is the last resort: if it fails too, there is no one left to tell.
    (void)std::all_of(pieces.begin(), pieces.end(),
                      [](std::string_view piece) { return write_all(2, piece.data(), piece.size()) == 0; });
}

void tune_allocator_for_threads()
{
#ifdef __GLIBC__
    (void)mallopt(M_ARENA_MAX, 2);
    // A fixed threshold also ends glibc's raising of it.
    (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

namespace {

#ifdef _WIN32
unsigned affinity_cpus()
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
    return static_cast<unsigned>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
}
#else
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
#endif

} // namespace

unsigned available_cpus()
{
    unsigned count = affinity_cpus();
#ifndef _WIN32
    // A CPU quota (a container's, say) counts as that many CPUs.
    if (const auto quota = cgroup_cpu_limit(""))
        count = std::min(count, *quota);
#endif
    return count > 0 ? count : 1;
}
