#pragma once

#include <cstdint>

#include "stream.hpp"

enum class NumberScan { number, no_number, end_of_input };

// Reads a whole number the way "%d" does, but with a defined result for any
// length: skips white space, takes one optional sign and the decimal digits,
// and leaves the first character that cannot continue the number unread.
// On NumberScan::number it stores the value in `number`, saturated one past
// the signed 32-bit range so that out-of-range input stays recognisable.
// Memory stays bounded: digits are consumed, never kept.
NumberScan read_number(Input& in, std::int64_t& number);
