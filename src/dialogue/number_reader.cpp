#include "number_reader.hpp"

#include <algorithm>

namespace {

// Magnitudes stop growing here: one past the most a signed 32-bit number can
// have on either side.
constexpr std::uint64_t saturated_magnitude = (std::uint64_t{1} << 31) + 1;

// A fixed set, not the locale's idea of white space.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

} // namespace

NumberScan read_number(Input& in, std::int64_t& number)
{
    while (is_space(in.peek()))
        in.get();
    int c = in.peek();
    if (c == Input::end)
        return NumberScan::end_of_input;

    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        in.get();
        c = in.peek();
    }
    if (!is_digit(c))
        return NumberScan::no_number;

    std::uint64_t magnitude = 0;
    for (; is_digit(c); c = in.peek()) {
        in.get();
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > saturated_magnitude)
            magnitude = saturated_magnitude;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    if (negative)
        number = -value;
    else
        number = std::min<std::int64_t>(value, std::int64_t{INT32_MAX} + 1);
    return NumberScan::number;
}
