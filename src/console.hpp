#pragma once

#include <cstddef>

#include "stream.hpp"

// Everything that differs between Windows and the POSIX systems lives behind
// this header.

// UTF-8 text in both directions and a cleared screen, before anything is written.
void prepare_console();

// Standard input and output as unbuffered byte streams; the dialogue buffers.
class StandardInput final : public Source {
public:
    std::size_t read(char* buffer, std::size_t capacity) override;
};

class StandardOutput final : public Sink {
public:
    void write(const char* bytes, std::size_t size) override;
};
