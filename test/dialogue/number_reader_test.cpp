/*
 * Checks how read_number parses a signed decimal from buffered input: its scan result, the value
 * it stores and the byte it leaves next. Each table row becomes one test that builds a fresh
 * source, sink and Input, calls read_number once, then peeks. Rows without a number expect the
 * caller's variable unchanged.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "number_reader.hpp"
#include "string_streams.hpp"

namespace {

struct NumberCase {
    // Used as the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    std::string name;
    std::string input;
    NumberScan scan;
    std::int64_t number; // what `number` holds afterwards; it starts as 99
    // An int, so that a byte such as 0xC2 compares as 194 and Input::end also fits.
    int next;            // the first byte left unread
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class ReadNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumber, StoresTheValueAndStopsAtTheFirstByteThatCannotContinueIt)
{
    const NumberCase& c = GetParam();
    // Pieces of three bytes split longer numbers across refills: "-2147483648;" arrives as "-21",
    // "474", "836", "48;".
    StringSource source(c.input, 3);
    StringSink sink;
    Output out(sink);
    Input in(source, out);
    // No row expects 99 as a parsed value, so finding it afterwards means nothing was stored.
    std::int64_t number = 99;

    EXPECT_EQ(read_number(in, number), c.scan);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(in.peek(), c.next);
}

// Values past the 32-bit range are stored as one step beyond it, so forty digits give 2147483648,
// just as "2147483648" does. Widening before the addition avoids int overflow.
constexpr std::int64_t above_32_bits = std::int64_t{INT32_MAX} + 1;
constexpr std::int64_t below_32_bits = std::int64_t{INT32_MIN} - 1;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumber,
    testing::Values(
        NumberCase{"Plain", "42\n", NumberScan::number, 42, '\n'},
        NumberCase{"FixedWhiteSpaceSet", " \t\n\v\f\r8x", NumberScan::number, 8, 'x'},
        NumberCase{"NoBreakSpaceIsNotWhiteSpace",
                   "\xC2\xA0"
                   "8",
                   NumberScan::no_number, 99, 0xC2},
        NumberCase{"Signs", "-12 3", NumberScan::number, -12, ' '},
        NumberCase{"PlusSign", "+7+", NumberScan::number, 7, '+'},
        NumberCase{"LoneSignIsConsumed", "-x", NumberScan::no_number, 99, 'x'},
        NumberCase{"DoubleSign", "+-3", NumberScan::no_number, 99, '-'},
        NumberCase{"NotANumber", "abc", NumberScan::no_number, 99, 'a'},
        NumberCase{"EndAfterWhiteSpace", " \n \n", NumberScan::end_of_input, 99, Input::end},
        NumberCase{"EndAfterSign", "+", NumberScan::no_number, 99, Input::end},
        NumberCase{"LargestThirtyTwoBit", "2147483647", NumberScan::number, INT32_MAX, Input::end},
        NumberCase{"SmallestThirtyTwoBit", "-2147483648;", NumberScan::number, INT32_MIN, ';'},
        NumberCase{"JustAbove", "2147483648", NumberScan::number, above_32_bits, Input::end},
        NumberCase{"JustBelow", "-2147483649", NumberScan::number, below_32_bits, Input::end},
        NumberCase{"FortyDigits", "1234567890123456789012345678901234567890.", NumberScan::number, above_32_bits, '.'},
        NumberCase{"BeyondSixtyFourBits", "-99999999999999999999999", NumberScan::number, below_32_bits, Input::end},
        NumberCase{"LeadingZeros", "0000000000000000000000000000042", NumberScan::number, 42, Input::end}),
    [](const testing::TestParamInfo<NumberCase>& c) { return c.param.name; });

} // namespace
