#pragma once

#include <cstdint>

#include "stream.hpp"
#include "turn_watch.hpp"

// The range of numbers the dialogue answers with a result: the largest
// whose factorial it shows, and the smallest signed 32-bit number (a
// negative number's product is the empty one).
constexpr std::int64_t max_number = FACTORIAL_MAX_NUMBER; // from CMakeLists.txt
constexpr std::int64_t min_number = INT32_MIN;

// The whole conversation: title, turns until the answer is n or N or the
// input ends, farewell. Returns when the farewell has been handed to `sink`.
// Throws WriteError when `sink` fails, at once; any other exception
// (ReadError, std::bad_alloc, a failed consistency check) after handing
// `sink` everything written so far, and without the farewell.
void run_dialogue(Source& source, Sink& sink);

// The same with long turns watched by `watch`: a turn stopped through it
// says so where its result would be, and the dialogue goes on.
void run_dialogue(Source& source, Sink& sink, TurnWatch& watch);
