#include "standard_streams.hpp"

#include <algorithm>
#include <cerrno>

#include "system_io.hpp"

namespace {

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Every byte to `fd`, EAGAIN waited out; 0, or the errno of the failure. A
// write that makes no progress is a failure too.
int write_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const long put = write_to(fd, bytes, size);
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

long read_input_waiting(char* buffer, std::size_t capacity, const std::function<void()>& on_signal)
{
    for (;;) {
        const long got = read_input(buffer, capacity);
        if (got >= 0)
            return got;
        if (would_block(errno)) {
            wait_for_input();
        } else if (errno != EINTR) {
            return -1;
        } else if (on_signal) {
            on_signal();
        }
    }
}

std::size_t StandardInput::read(char* buffer, std::size_t capacity, Question /*question*/)
{
    const long got = read_input_waiting(buffer, capacity);
    if (got < 0)
        throw ReadError(errno);
    return static_cast<std::size_t>(got);
}

void StandardOutput::write(const char* bytes, std::size_t size)
{
    const int error = write_all(standard_output, bytes, size);
    if (error != 0)
        throw WriteError(error);
}

void write_error_line(std::initializer_list<std::string_view> pieces)
{
    // Standard error is the last resort: if it fails too, there is no one left to tell.
    (void)std::all_of(pieces.begin(), pieces.end(), [](std::string_view piece) {
        return write_all(standard_error, piece.data(), piece.size()) == 0;
    });
}
