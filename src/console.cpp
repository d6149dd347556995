#include "console.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <clocale>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// _read and _write take an unsigned int count; text mode stays on, so "\n"
// goes out as CR LF and a typed CR LF comes in as "\n".
using Count = unsigned int;
constexpr std::size_t max_chunk = INT_MAX;
long read_some(char* buffer, Count size) { return _read(0, buffer, size); }
long write_some(const char* bytes, Count size) { return _write(1, bytes, size); }
#else
using Count = std::size_t;
constexpr std::size_t max_chunk = SSIZE_MAX;
long read_some(char* buffer, Count size) { return ::read(STDIN_FILENO, buffer, size); }
long write_some(const char* bytes, Count size) { return ::write(STDOUT_FILENO, bytes, size); }
#endif

Count chunk(std::size_t size) { return static_cast<Count>(std::min(size, max_chunk)); }

} // namespace

void prepare_console()
{
#ifdef _WIN32
    // Results are ignored: without a console the program simply goes on.
    std::setlocale(LC_ALL, ".UTF-8");
    SetConsoleOutputCP(65001);
    SetConsoleCP(65001);
    std::system("cls");
#else
    // No code pages here: the UTF-8 bytes are written as they stand. The
    // screen is cleared with an escape sequence, and only on a terminal that
    // understands it, so pipes and files get the dialogue alone.
    const char* term = std::getenv("TERM");
    if (isatty(STDOUT_FILENO) == 1 && (term == nullptr || std::strcmp(term, "dumb") != 0)) {
        static constexpr char clear[] = "\x1b[H\x1b[2J\x1b[3J";
        StandardOutput().write(clear, sizeof clear - 1);
    }
#endif
}

std::size_t StandardInput::read(char* buffer, std::size_t capacity)
{
    for (;;) {
        const long got = read_some(buffer, chunk(capacity));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return 0; // a read error ends the input
    }
}

void StandardOutput::write(const char* bytes, std::size_t size)
{
    while (size > 0) {
        const long put = write_some(bytes, chunk(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return; // nobody is reading: the dialogue goes on without a screen
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}
