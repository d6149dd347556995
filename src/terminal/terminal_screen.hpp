#pragma once

#include <cstddef>

#include "stream.hpp"

// What a long turn's status line needs of the terminal or console that
// standard output is, beyond writing to it. One source per platform.

// Its width in columns; 0 where it is not known (not a terminal).
std::size_t output_columns();

// Moves the cursor to the start of its row and clears everything from there
// on: a status line drawn with the cursor left at its start, however a
// narrower window has rewrapped it since. On Linux through `terminal` (the
// ANSI sequences of every terminal libedit edits on); on Windows by the
// console's own calls.
void clear_from_line_start(Sink& terminal);

// While one lives, keys typed at the terminal are not echoed where the
// status line stands: they wait for the next read, and the line editor
// shows them on the prompt's line. The console on Windows echoes nothing
// before its next read anyway.
class KeysUnechoed {
public:
    KeysUnechoed();
    ~KeysUnechoed();
    KeysUnechoed(const KeysUnechoed&) = delete;
    KeysUnechoed& operator=(const KeysUnechoed&) = delete;

private:
    bool changed_ = false;
    unsigned long echo_flags_ = 0; // the local mode's echo bits as they were
};
