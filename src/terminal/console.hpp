#pragma once

#include "stream.hpp"
#include "turn_watch.hpp"

// The console the program runs in: how it is prepared, and how the user's
// lines reach the dialogue. One source per platform.

// UTF-8 text in both directions: on Windows the C runtime's locale and the
// console's code pages; elsewhere the bytes go as they stand, and the
// locale's character set is UTF-8 for the line editor, where the system
// has such a locale.
void use_utf8_console();

// The same, then a cleared screen where the output is a terminal that can
// be cleared, before the dialogue writes anything.
void prepare_console();

// Runs `work` on standard input and output: at a Linux terminal of a known
// type through the line editor (editing keys, history), everywhere else as
// plain byte streams. Where the line editor is in use, and on Windows where
// the output is a console, long turns are watched at the terminal (a
// status line, Ctrl-C to stop them); elsewhere not.
void with_standard_streams(void (*work)(Source&, Sink&, TurnWatch&));
