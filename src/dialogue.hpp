#pragma once

#include <cstdint>

#include "stream.hpp"

// The largest number whose factorial the dialogue shows.
constexpr std::int64_t max_number = 1000000;

// The whole conversation: title, turns until the answer is n or N or the
// input ends, farewell. Returns when the farewell has been handed to `sink`.
// Throws WriteError when `sink` fails, at once; any other exception
// (ReadError, std::bad_alloc, a failed consistency check) after handing
// `sink` everything written so far, and without the farewell.
void run_dialogue(Source& source, Sink& sink);
