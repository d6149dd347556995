#pragma once

#include <string_view>

// What the program writes instead of running the dialogue: the usage for
// --help, "factorial VERSION" for --version, whichever comes first; empty
// when neither is there (every other argument is ignored).
std::string_view command_line_reply(int argc, const char* const* argv);
