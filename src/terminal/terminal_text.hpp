#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

#include "stream.hpp"

// The text the line editor exchanges with a terminal, byte by byte: pure
// logic, apart from libedit so that it can be tested alone.

// A terminfo string as it goes out: without its padding ("$<5>", "$<2/>"),
// which only tputs would turn into a delay.
std::string without_padding(std::string_view capability);

// Appends `byte` as a terminal's own echo shows it: control characters as
// ^X, so that none moves the cursor or looks like something else.
void append_echo(std::string& echo, char byte);

// Writes `bytes` to `out` but for their unfinished last line, which is
// added to `held` (the prompt a line editor shows itself); what was held
// goes out first once a line ends, and as soon as it passes `most_held`.
void write_holding_last_line(Sink& out, std::string& held, const char* bytes, std::size_t size, std::size_t most_held);

// UTF-8 decoded a byte at a time, as libedit's own reading decodes it, by
// the C library under a UTF-8 LC_CTYPE: a byte that can neither begin nor
// continue a character is dropped, and one that breaks off a character is
// taken as the start of the next.
class Utf8Decoder {
public:
    // True when `byte` completes a character, put in `character`.
    bool take(char byte, wchar_t& character);

private:
    char bytes_[MB_LEN_MAX] = {};
    std::size_t size_ = 0;
};
