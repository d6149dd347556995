#pragma once

#include <cstddef>

// The system's own reads and writes of the standard streams, and the waits
// after EAGAIN: the part of standard input and output that differs by
// platform. standard_streams.cpp builds on these.

constexpr int standard_output = 1;
constexpr int standard_error = 2;

// Reads up to `size` bytes of standard input: how many, 0 at its end, or
// -1 with errno set. On Windows in text mode: a typed CR LF comes in as "\n".
long read_input(char* buffer, std::size_t size);

// Writes up to `size` bytes to descriptor `fd`: how many, or -1 with errno
// set; a pipe whose reader has gone is EPIPE everywhere. On Windows in text
// mode: "\n" goes out as CR LF.
long write_to(int fd, const char* bytes, std::size_t size);

// Return once standard input has bytes, or `fd` room, after EAGAIN; also at
// once on a hang-up or an error, which the next read or write reports.
void wait_for_input();
void wait_for_output(int fd);

// Where standard output is a pipe, asks for a pipe large enough for the
// dialogue's whole buffer; nothing happens where that is not possible.
void enlarge_output_pipe();
