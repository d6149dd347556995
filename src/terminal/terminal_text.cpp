/*
 * Helpers for text passing to and from a terminal: two clean up or spell out bytes, one holds back
 * an unfinished line, and the decoder keeps partial characters between calls.
 */
#include "terminal_text.hpp"

#include <algorithm>
#include <cwchar>
#include <iterator>

std::string without_padding(std::string_view capability)
{
    std::string text;
    for (std::size_t start = 0; start < capability.size();) {
        const std::size_t padding = capability.find("$<", start);
        // Without padding the length is huge, and substr stops at the end.
        text.append(capability.substr(start, padding - start));
        if (padding == std::string_view::npos)
            break;
        const std::size_t close = capability.find('>', padding);
        // An unclosed "$<" drops the rest.
        start = close == std::string_view::npos ? capability.size() : close + 1;
    }
    return text;
}

void append_echo(std::string& echo, char byte)
{
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7f) {
        echo += '^';
        // Flipping this bit turns 0x03 into 'C' and 0x7f into '?'.
        echo += static_cast<char>(code ^ 0x40);
    } else {
        echo += byte;
    }
}

void write_holding_last_line(Sink& out, std::string& held, const char* bytes, std::size_t size, std::size_t most_held)
{
    const char* end = bytes + size;
    // Points just past the last newline, or at `bytes` if there is none. With "n = " held, "5\nab"
    // sends "n = " and "5\n", then holds "ab".
    const char* last_line_end =
        std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(bytes), '\n').base();
    if (last_line_end != bytes) { // a line ends here: what was held goes first
        out.write(held.data(), held.size());
        held.clear();
        out.write(bytes, static_cast<std::size_t>(last_line_end - bytes));
    }
    held.append(last_line_end, end);
    if (held.size() > most_held) {
        out.write(held.data(), held.size());
        held.clear();
    }
}

bool Utf8Decoder::take(char byte, wchar_t& character)
{
    bytes_[size_++] = byte;
    for (;;) {
        // A fresh state each time, because the stored bytes are decoded again from the first.
        std::mbstate_t state{};
        const std::size_t decoded = std::mbrtowc(&character, bytes_, size_, &state);
        constexpr auto invalid = static_cast<std::size_t>(-1);
        constexpr auto incomplete = static_cast<std::size_t>(-2);
        if (decoded == incomplete && size_ < sizeof bytes_)
            return false; // another byte
        if (decoded != invalid && decoded != incomplete) {
            size_ = 0;
            return true;
        }
        if (size_ == 1) {
            size_ = 0;
            return false;
        }
        // After 0xC3, an 'A' makes the pair invalid; 'A' is kept and decoded alone on the next
        // pass.
        bytes_[0] = bytes_[size_ - 1]; // may begin a character of its own
        size_ = 1;
    }
}
