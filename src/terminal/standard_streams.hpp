#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "stream.hpp"

// Standard input and output as unbuffered byte streams; the dialogue buffers.

// The one loop that reads standard input: up to `capacity` bytes, 0 at
// its end, or -1 with errno set; EAGAIN on a non-blocking descriptor is
// waited out, and after EINTR (a signal) `on_signal`, if given, runs
// before the read is tried again.
long read_input_waiting(char* buffer, std::size_t capacity, const std::function<void()>& on_signal = {});

// Reads standard input; throws ReadError when it cannot be read. EAGAIN on
// a non-blocking descriptor is waited out, EINTR retried.
class StandardInput final : public Source {
public:
    std::size_t read(char* buffer, std::size_t capacity, Question question) override;
};

// Writes every byte to standard output, EAGAIN waited out; throws WriteError
// on failure, a write that makes no progress included.
class StandardOutput final : public Sink {
public:
    void write(const char* bytes, std::size_t size) override;
};

// The pieces of one line (the last ending in "\n") on standard error, one
// after another, waiting while it is full. Allocates nothing: it is what a
// program out of memory still does.
void write_error_line(std::initializer_list<std::string_view> pieces);
