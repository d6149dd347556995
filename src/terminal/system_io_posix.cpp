#include "system_io.hpp"

#include <algorithm>
#include <climits>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Another program may have left a shared descriptor non-blocking: its
// EAGAIN means "not yet". Any poll result, an error or hang-up included,
// is answered by the next read or write.
void wait_until_ready(int fd, short events)
{
    pollfd ready{fd, events, 0};
    (void)poll(&ready, 1, -1);
}

std::size_t at_most_one_call(std::size_t size) { return std::min<std::size_t>(size, SSIZE_MAX); }

} // namespace

long read_input(char* buffer, std::size_t size) { return ::read(STDIN_FILENO, buffer, at_most_one_call(size)); }

long write_to(int fd, const char* bytes, std::size_t size) { return ::write(fd, bytes, at_most_one_call(size)); }

void wait_for_input() { wait_until_ready(STDIN_FILENO, POLLIN); }

void wait_for_output(int fd) { wait_until_ready(fd, POLLOUT); }

void enlarge_output_pipe()
{
#ifdef F_SETPIPE_SZ
    // Into a pipe, each write waits until the reader has taken the last one;
    // a larger pipe takes the dialogue's whole buffer, and the program goes on.
    // Not a pipe, or not allowed: nothing changes.
    (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
}
