// The built program itself, through real pipes.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "line_ends.hpp"
#include "sanitizers.hpp"
#include "transcripts.hpp"

namespace {

using namespace std::chrono_literals;

using expected::farewell;
using expected::prompt;
using expected::question;

class BinaryTranscript : public testing::TestWithParam<Transcript> {};

TEST_P(BinaryTranscript, WritesExactlyTheExpectedBytesAndExitsWithZero)
{
    const FinishedRun run = run_to_end(factorial_command(), GetParam().input, 120s);
    ASSERT_TRUE(run.ended) << "no end of output within the time limit";
    if (run.runner_retries > 0)
        std::cout << "the runner failed to start the program " << run.runner_retries << " time(s); started again\n";
    EXPECT_EQ(run.status, 0) << "standard error: " << testing::PrintToString(run.error_output);
    std::string output;
    ASSERT_TRUE(as_lf(run.output, output));
    EXPECT_TRUE(matches_transcript(output, GetParam().output));
}

INSTANTIATE_TEST_SUITE_P(Transcripts, BinaryTranscript, testing::ValuesIn(transcripts()), transcript_name);

// Like a user at the keyboard: nothing is typed until the question is there,
// so a prompt held back in a buffer would stall this test.
TEST(BinaryDialogue, PromptsReachAPipeBeforeTheProgramWaits)
{
    ChildProcess child(factorial_command());
    ASSERT_TRUE(child.read_until(written(prompt), 30s)) << testing::PrintToString(child.output());
    child.write("5\n");
    ASSERT_TRUE(child.read_until(written(question), 30s)) << testing::PrintToString(child.output());
    child.write("s\n");
    ASSERT_TRUE(child.read_until(written(prompt), 30s)) << testing::PrintToString(child.output());
    child.write("6\n");
    ASSERT_TRUE(child.read_until(written(question), 30s)) << testing::PrintToString(child.output());
    child.write("n\n");
    ASSERT_TRUE(child.read_until(written(farewell), 30s)) << testing::PrintToString(child.output());
    EXPECT_EQ(child.wait(), 0);
    EXPECT_NE(child.output().find("\n5! = 120"), std::string::npos);
    EXPECT_NE(child.output().find("\n6! = 720"), std::string::npos);
}

TEST(BinaryDialogue, IgnoresItsArguments)
{
    auto command = factorial_command();
    command.insert(command.end(), {"-h", "7", "--helpme", "--", "version"});
    ChildProcess child(command);
    ASSERT_TRUE(child.communicate("5\nn\n", 30s));
    EXPECT_EQ(child.wait(), 0);
    std::string output;
    ASSERT_TRUE(as_lf(child.output(), output));
    EXPECT_TRUE(
        matches_transcript(output, expected::title + prompt + expected::result("5", "120") + question + farewell));
}

// --help and --version answer and end; the dialogue does not start, so
// nothing is read and the screen is not cleared.
TEST(BinaryCommandLine, HelpAndVersionAnswerInsteadOfTheDialogue)
{
    const struct {
        std::vector<std::string> arguments;
        std::string starts;
        const char* holds; // nothing to look for if null
        bool whole;        // `starts` is all of the output
    } cases[] = {
        {{"--version"}, "factorial " FACTORIAL_VERSION "\n", nullptr, true},
        {{"7", "--version", "--help"}, "factorial " FACTORIAL_VERSION "\n", nullptr, true},
        {{"--help"}, "Uso: factorial [--help | --version]\n", "de 0 a " FACTORIAL_MAX_NUMBER_TEXT "; ", false},
        {{"--help"}, "Uso: factorial", "menor que -2147483648 (fuera del\nrango de 32 bits con signo)", false},
        {{"x", "--help", "--version"}, "Uso: factorial", "Estado de salida:\n  0 ", false},
    };
    for (const auto& c : cases) {
        auto command = factorial_command();
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess child(command);
        ASSERT_TRUE(child.communicate("5\nn\n", 30s));
        EXPECT_EQ(child.wait(), 0) << c.arguments[0];
        std::string output;
        ASSERT_TRUE(as_lf(child.output(), output));
        EXPECT_EQ(output.rfind(c.starts, 0), 0U) << output;
        EXPECT_TRUE(c.holds == nullptr || output.find(c.holds) != std::string::npos) << output;
        EXPECT_EQ(output.find(expected::title), std::string::npos) << output;
        EXPECT_TRUE(!c.whole || output == c.starts) << output;
    }
}

// Input that stops anywhere, even inside a number or a line end, still gets
// the farewell and exit status 0, at once.
TEST(BinaryEndOfInput, InputCutAtEveryByteEndsWithTheFarewell)
{
    for (const std::string input :
         {"5\nn\n", "\r\n6\r\ns\r\nabc\r\nN\r\n", "12\n\n7\n3\nn\n", "-4 9\nsi\n+007x\nNo\n"}) {
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            const std::string typed = input.substr(0, cut);
            ChildProcess child(factorial_command());
            ASSERT_TRUE(child.communicate(typed, 10s)) << "hangs on " << testing::PrintToString(typed);
            EXPECT_EQ(child.wait(), 0) << testing::PrintToString(typed);
            const std::string& output = child.output();
            EXPECT_EQ(output.rfind(expected::title, 0), 0U) << testing::PrintToString(typed);
            EXPECT_TRUE(ends_with(output, farewell))
                << testing::PrintToString(typed) << " gave " << testing::PrintToString(output);
        }
    }
}

// A line of a hundred million bytes is consumed, never stored. The peak is
// read while the program waits at the question that follows the line.
TEST(BinaryLimits, HundredMegabyteLinesKeepMemoryBounded)
{
    if (address_sanitizer_on)
        GTEST_SKIP() << "AddressSanitizer's shadow memory hides the program's own";
    constexpr std::size_t line = 100'000'000;
    constexpr long limit_kib = long{16} * 1024;
    const std::string five = expected::result("5", "120");
    const struct {
        std::string before;
        char filler;
        std::string waiting; // all output up to the question after the long line
        std::string output;
    } cases[] = {
        {"", '7', expected::title + prompt + expected::above_range + question,
         expected::title + prompt + expected::above_range + question + farewell},
        {"5\ns\n", 'x', expected::title + prompt + five + question + prompt + five + question,
         expected::title + prompt + five + question + prompt + five + question + farewell},
    };
    for (const auto& c : cases) {
        ChildProcess child(factorial_command());
        std::string input = c.before;
        input.append(line, c.filler) += '\n';
        child.write(input); // the replies are small enough to wait in the pipe
        ASSERT_TRUE(child.read_until(c.waiting, 120s)) << testing::PrintToString(child.output());
        const long peak_kib = child.peak_memory_kib();
        child.write("n\n");
        ASSERT_TRUE(child.read_until(farewell, 30s));
        EXPECT_EQ(child.wait(), 0);
        EXPECT_TRUE(matches_transcript(child.output(), c.output));
        EXPECT_GT(peak_kib, 0);
        EXPECT_LT(peak_kib, limit_kib) << "peak memory in KiB";
        std::cout << "peak memory after a " << line << "-byte line of '" << c.filler << "': " << peak_kib << " KiB\n";
    }
}

} // namespace
