#include "system_io.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <io.h>
#include <windows.h>

#include "console_interrupts_windows.hpp"

namespace {

// _read and _write take an unsigned int count. Text mode stays on, so "\n"
// goes out as CR LF and a typed CR LF comes in as "\n".
unsigned int at_most_one_call(std::size_t size)
{
    return static_cast<unsigned int>(std::min<std::size_t>(size, INT_MAX));
}

} // namespace

long read_input(char* buffer, std::size_t size)
{
    for (;;) {
        prompt_read_begins();
        const long got = _read(0, buffer, at_most_one_call(size));
        // A console read that Ctrl-C cut short gives nothing, like the end.
        if (got != 0 || !prompt_read_cut_short())
            return got;
    }
}

long write_to(int fd, const char* bytes, std::size_t size)
{
    const long put = _write(fd, bytes, at_most_one_call(size));
    // The CRT calls a pipe whose reader has gone EINVAL; name it for what it is.
    const unsigned long reason = _doserrno;
    if (put < 0 && (reason == ERROR_NO_DATA || reason == ERROR_BROKEN_PIPE || reason == ERROR_PIPE_NOT_CONNECTED))
        errno = EPIPE;
    return put;
}

// The CRT's descriptors have nothing to wait on; a short pause keeps a retry from spinning.
void wait_for_input() { Sleep(1); }

void wait_for_output(int /*fd*/) { Sleep(1); }

void enlarge_output_pipe() {} // a Windows pipe's size is set by whoever makes it
