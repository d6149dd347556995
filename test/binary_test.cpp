// The built program itself, through real pipes.
#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "transcripts.hpp"

namespace {

using namespace std::chrono_literals;

const std::string prompt = "\nIntroduce un n\xC3\xBAmero: ";
const std::string question = "\n\n\xC2\xBF"
                             "Desea continuar(S/N)? ";

// A Windows build writes "\n" as CR LF; FACTORIAL_OUTPUT_CRLF=1 says so.
bool crlf_output()
{
    const char* crlf = std::getenv("FACTORIAL_OUTPUT_CRLF");
    return crlf != nullptr && *crlf != '\0';
}

// `text` as the program writes it.
std::string written(const std::string& text)
{
    if (!crlf_output())
        return text;
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    return crlf;
}

// Every line end must be CR LF where that is the rule; the comparison is made on LF.
testing::AssertionResult as_lf(const std::string& output, std::string& lf)
{
    lf = output;
    if (!crlf_output())
        return testing::AssertionSuccess();
    lf.clear();
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r'))
            return testing::AssertionFailure() << "a line end without CR at byte " << i;
        if (output[i] != '\r' || i + 1 == output.size() || output[i + 1] != '\n')
            lf += output[i];
    }
    return testing::AssertionSuccess();
}

class BinaryTranscript : public testing::TestWithParam<Transcript> {};

TEST_P(BinaryTranscript, WritesExactlyTheExpectedBytesAndExitsWithZero)
{
    ChildProcess child(factorial_command());
    ASSERT_TRUE(child.communicate(GetParam().input, 120s)) << "no end of output within the time limit";
    EXPECT_EQ(child.wait(), 0);
    std::string output;
    ASSERT_TRUE(as_lf(child.output(), output));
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
    ASSERT_TRUE(child.read_until(written("\nPrograma terminado.\n\n"), 30s)) << testing::PrintToString(child.output());
    EXPECT_EQ(child.wait(), 0);
    EXPECT_NE(child.output().find("\n5! = 120"), std::string::npos);
    EXPECT_NE(child.output().find("\n6! = 720"), std::string::npos);
}

TEST(BinaryDialogue, IgnoresItsArguments)
{
    auto command = factorial_command();
    command.insert(command.end(), {"--help", "7"});
    ChildProcess child(command);
    ASSERT_TRUE(child.communicate("5\nn\n", 30s));
    EXPECT_EQ(child.wait(), 0);
    std::string output;
    ASSERT_TRUE(as_lf(child.output(), output));
    EXPECT_TRUE(matches_transcript(output, "FACTORIAL DE UN N\xC3\x9AMERO\n" + prompt + "\n5! = 120" + question +
                                                       "\nPrograma terminado.\n\n"));
}

} // namespace
