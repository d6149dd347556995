#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "stream.hpp"

// Everything that differs between Windows and the POSIX systems lives behind
// this header.

// UTF-8 text in both directions.
void use_utf8_console();

// The same, then a cleared screen, before the dialogue writes anything.
void prepare_console();

// Standard input and output as unbuffered byte streams; the dialogue buffers.
// A read error throws ReadError; EAGAIN on a non-blocking descriptor is
// waited out.
class StandardInput final : public Source {
public:
    std::size_t read(char* buffer, std::size_t capacity, Question question) override;
};

// Waits out EAGAIN on a non-blocking descriptor; throws WriteError on failure.
class StandardOutput final : public Sink {
public:
    StandardOutput();
    void write(const char* bytes, std::size_t size) override;
};

// Runs `work` on standard input and output: at a Linux terminal through the
// line editor (editing keys, history), everywhere else as plain byte streams.
void with_standard_streams(void (*work)(Source&, Sink&));

// The pieces of one line (the last ending in "\n") on standard error, one
// after another, waiting while it is full. Allocates nothing: it is what a
// program out of memory still does.
void write_error_line(std::initializer_list<std::string_view> pieces);

// Tunes the C library's allocator for a computation on several threads.
// glibc gives each thread a heap of its own, and the high-water marks of
// all of them add up; two heaps at most hold far less, for no measurable
// time here. And large blocks (1 MiB and more) go back to the system as
// soon as they are freed: otherwise glibc, once it has freed one, carves
// such blocks out of its heaps and keeps them, and each large turn of a
// run would hold more than the one before. At 4 MiB, the threads' many
// blocks of 1 to 4 MiB left the heaps scattered: 1000000! on 8 CPUs
// peaked at 35-39 MiB instead of 32-35, and ten turns at up to 1.4x one.
void tune_allocator_for_threads();

// How many CPUs this process may run on (its affinity, so that taskset and
// start /affinity count); at least 1.
unsigned available_cpus();
