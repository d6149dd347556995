/*
 * Holds the table of whole conversations with the program and compares a run's output with one of
 * them. Each expected output is joined from the shared pieces in expected_output.hpp, so the
 * wording itself is written down elsewhere. The table is built at the first call of transcripts()
 * and then handed out by reference. matches_transcript() compares byte for byte, unless the
 * expected text holds a digits placeholder, which it checks by length, leading digits and
 * surrounding text.
 */
#include "transcripts.hpp"

#include <algorithm>
#include <cctype>

namespace {

// References, so that the pieces are not copied. A conversation is T, then P + R + Q for a
// complete turn, and F at the end; OUT or LOW stands in R's place for a number out of range.
const std::string& T = expected::title;
const std::string& P = expected::prompt;
const std::string& Q = expected::question;
const std::string& F = expected::farewell;
const std::string& OUT = expected::above_range;
const std::string& LOW = expected::below_range;
// `n` is the number as the program prints it back, not as typed: 007 is answered as 7 and +3 as 3,
// while -4 keeps its sign.
std::string R(const std::string& n, const std::string& value) { return expected::result(n, value); }

// 158 digits, 89 on the first line and 69 on the second; the last 24 are zeros, since 100/5 +
// 100/25 = 24.
const std::string fact100 = "93326215443944152681699238856266700490715968264381621468592963895217599993229915608941463"
                            "976156518286253697920827223758251185210916864000000000000000000000000";

std::vector<Transcript> make_transcripts()
{
    // 1,048,576 characters each. The junk line holds no number, so it repeats the turn before it;
    // the line of sevens is a number, far above the range.
    const std::string junk(1 << 20, 'x');
    const std::string long_number(1 << 20, '7');
    // The answers expected here turn on the first character alone: n or N ends, while " n" with a
    // space before it continues. A line without a number repeats the previous turn, even one out
    // of range, and counts as 0 in the first turn. Input that ends at the question gives F
    // directly; input that ends where a number is awaited gives P, then F.
    return {
        // The dialogue's own examples.
        {"OneTurn", "5\nn\n", T + P + R("5", "120") + Q + F},
        {"ZeroAndOne", "0\ns\n1\nn\n", T + P + R("0", "1") + Q + P + R("1", "1") + Q + F},
        {"Twelve", "12\nn\n", T + P + R("12", "479001600") + Q + F},
        {"NegativeIsOne", "-4\nn\n", T + P + R("-4", "1") + Q + F},
        {"NoNumberFirstTurnIsZero", "abc\nn\n", T + P + R("0", "1") + Q + F},
        {"NoNumberRepeatsPrevious", "6\ns\nabc\nn\n", T + P + R("6", "720") + Q + P + R("6", "720") + Q + F},
        {"BlankLinesBeforeNumber", "\n\n \t\n  7\nn\n", T + P + R("7", "5040") + Q + F},
        {"SecondNumberOnLineDiscarded", "4 9\nn\n", T + P + R("4", "24") + Q + F},
        {"SignJunkAndZeros", "+3\ns\n6x\ns\n007\nn\n",
         T + P + R("3", "6") + Q + P + R("6", "720") + Q + P + R("7", "5040") + Q + F},
        {"AnswersThatEnd", "1\nno\n", T + P + R("1", "1") + Q + F},
        {"AnswersThatEndUpperCase", "1\nNo gracias\n", T + P + R("1", "1") + Q + F},
        {"AnswersThatContinue", "1\nS\n2\nsi\n3\n1\n4\n n\n5\nx\n6\nN\n",
         T + P + R("1", "1") + Q + P + R("2", "2") + Q + P + R("3", "6") + Q + P + R("4", "24") + Q + P +
             R("5", "120") + Q + P + R("6", "720") + Q + F},
        // Enter alone at the question: that line is complete, and the next one is the number.
        {"EmptyAnswerContinues", "5\n\n7\nn\n", T + P + R("5", "120") + Q + P + R("7", "5040") + Q + F},
        {"EmptyAnswerContinuesCrLf", "5\r\n\r\n7\r\nn\r\n", T + P + R("5", "120") + Q + P + R("7", "5040") + Q + F},

        // Exact results beyond 32 bits.
        {"BeyondThirtyTwoBits", "13\ns\n20\ns\n21\ns\n25\nn\n",
         T + P + R("13", "6227020800") + Q + P + R("20", "2432902008176640000") + Q + P +
             R("21", "51090942171709440000") + Q + P + R("25", "15511210043330985984000000") + Q + F},
        {"Hundred", "100\nn\n", T + P + R("100", fact100) + Q + F},
        {"MaximumAccepted", "1000000\nn\n", T + P + R("1000000", "<digits:5565709:8263931688>") + Q + F},

        // Out of range.
        {"AboveRange", "10000001\ns\n2147483647\ns\n2147483648\ns\n1234567890123456789012345678901234567890\nn\n",
         T + P + OUT + Q + P + OUT + Q + P + OUT + Q + P + OUT + Q + F},
        {"BelowRange", "-2147483649\ns\n-1234567890123456789012345678901234567890\nn\n",
         T + P + LOW + Q + P + LOW + Q + F},
        {"OutOfRangeRepeatedByNoNumber", "10000001\ns\nabc\ns\n-2147483649\ns\nabc\nn\n",
         T + P + OUT + Q + P + OUT + Q + P + LOW + Q + P + LOW + Q + F},
        {"SmallestThirtyTwoBitNumber", "-2147483648\nn\n", T + P + R("-2147483648", "1") + Q + F},
        {"LeadingZerosDoNotCount", std::string(100000, '0') + "5\nn\n", T + P + R("5", "120") + Q + F},
        {"VeryLongNumber", long_number + "\nn\n", T + P + OUT + Q + F},
        {"VeryLongJunkLine", "5\ns\n" + junk + "\nn\n", T + P + R("5", "120") + Q + P + R("5", "120") + Q + F},

        // End of input at each step.
        {"EmptyInput", "", T + P + F},
        {"OnlyWhiteSpace", " \n\t\n", T + P + F},
        {"NumberWithoutLineEnd", "5", T + P + R("5", "120") + Q + F},
        {"EndAtAnswer", "5\n", T + P + R("5", "120") + Q + F},
        {"EndAfterContinuing", "5\ns\n", T + P + R("5", "120") + Q + P + F},
        {"EndInAnswerDiscard", "5\nsss", T + P + R("5", "120") + Q + P + F},
        {"EndAfterEmptyAnswer", "5\n\n", T + P + R("5", "120") + Q + P + F},
        {"LoneSignThenEnd", "-", T + P + R("0", "1") + Q + F},

        // Windows line ends.
        {"CrLf", "\r\n5\r\ns\r\nabc\r\nN\r\n", T + P + R("5", "120") + Q + P + R("5", "120") + Q + F},
    };
}

// Long outputs are cut so that a failure stays readable.
std::string shown(const std::string& text)
{
    // The cut comes before PrintToString, which adds quotes and escapes line ends, so the limit
    // counts bytes of the text and the message can be longer.
    constexpr std::size_t limit = 400;
    return testing::PrintToString(text.size() <= limit ? text : text.substr(0, limit) + "...");
}

// The caller must make sure that from + count does not pass the end of `text`; nothing is checked
// here. Comparing with '0' and '9' keeps the locale out of it.
bool all_digits(const std::string& text, std::size_t from, std::size_t count)
{
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                       text.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

const std::vector<Transcript>& transcripts()
{
    // Built once, because some rows hold strings of a megabyte; the reference stays valid until
    // the program exits.
    static const std::vector<Transcript> table = make_transcripts();
    return table;
}

testing::AssertionResult matches_transcript(const std::string& actual, const std::string& expected)
{
    // Just the first placeholder is expanded; a second one would be compared as plain text.
    const auto open = expected.find("<digits:");
    if (open == std::string::npos) {
        if (actual == expected)
            return testing::AssertionSuccess();
        // Given both ends, std::mismatch stops at the shorter text, so `at` is within both sizes
        // and the substr calls below cannot throw. For "ab" against "abc" it is 2.
        const auto at = static_cast<std::size_t>(
            std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
        // Shows up to 40 bytes of context; the test keeps the unsigned subtraction from wrapping
        // when the difference comes earlier.
        const std::size_t from = at > 40 ? at - 40 : 0;
        return testing::AssertionFailure()
               << "output differs at byte " << at << "\n  actual:   " << shown(actual.substr(from))
               << "\n  expected: " << shown(expected.substr(from));
    }
    // 8 is the length of "<digits:". With "<digits:5565709:8263931688>" at 0, the colon is at 15
    // and the close at 26, which gives a count of 5565709 and ten leading digits.
    const auto colon = expected.find(':', open + 8);
    const auto close = expected.find('>', colon);
    const std::size_t count = std::stoul(expected.substr(open + 8, colon - open - 8));
    const std::string leading = expected.substr(colon + 1, close - colon - 1);
    const std::string before = expected.substr(0, open);
    const std::string after = expected.substr(close + 1);

    // Must come first: once the total size is right, the offsets used below lie within `actual`.
    if (actual.size() != before.size() + count + after.size())
        return testing::AssertionFailure()
               << "output has " << actual.size() << " bytes, expected " << before.size() + count + after.size();
    if (actual.compare(0, before.size(), before) != 0)
        return testing::AssertionFailure() << "output starts differently: " << shown(actual.substr(0, before.size()));
    // The leading digits are compared by value, the rest just for being digits.
    if (actual.compare(before.size(), leading.size(), leading) != 0 || !all_digits(actual, before.size(), count))
        return testing::AssertionFailure() << "the long result is not " << count << " digits starting " << leading;
    if (actual.compare(before.size() + count, after.size(), after) != 0)
        return testing::AssertionFailure()
               << "output ends differently: " << shown(actual.substr(before.size() + count));
    return testing::AssertionSuccess();
}

// GoogleTest wants these names unique and made of letters, digits and underscores, so a new row's
// name must be too.
std::string transcript_name(const testing::TestParamInfo<Transcript>& info) { return info.param.name; }
