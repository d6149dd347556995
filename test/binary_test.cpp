// The built program itself, through real pipes.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "transcripts.hpp"

namespace {

using namespace std::chrono_literals;

const std::string prompt = "\nIntroduce un n\xC3\xBAmero: ";
const std::string question = "\n\n\xC2\xBF"
                             "Desea continuar(S/N)? ";

class BinaryTranscript : public testing::TestWithParam<Transcript> {};

TEST_P(BinaryTranscript, WritesExactlyTheExpectedBytesAndExitsWithZero)
{
    ChildProcess child(factorial_command());
    ASSERT_TRUE(child.communicate(GetParam().input, 120s)) << "no end of output within the time limit";
    EXPECT_EQ(child.wait(), 0);
    EXPECT_TRUE(matches_transcript(child.output(), GetParam().output));
}

INSTANTIATE_TEST_SUITE_P(Transcripts, BinaryTranscript, testing::ValuesIn(transcripts()), transcript_name);

// Like a user at the keyboard: nothing is typed until the question is there,
// so a prompt held back in a buffer would stall this test.
TEST(BinaryDialogue, PromptsReachAPipeBeforeTheProgramWaits)
{
    ChildProcess child(factorial_command());
    ASSERT_TRUE(child.read_until(prompt, 30s)) << testing::PrintToString(child.output());
    child.write("5\n");
    ASSERT_TRUE(child.read_until(question, 30s)) << testing::PrintToString(child.output());
    child.write("s\n");
    ASSERT_TRUE(child.read_until(prompt, 30s)) << testing::PrintToString(child.output());
    child.write("6\n");
    ASSERT_TRUE(child.read_until(question, 30s)) << testing::PrintToString(child.output());
    child.write("n\n");
    ASSERT_TRUE(child.read_until("\nPrograma terminado.\n\n", 30s)) << testing::PrintToString(child.output());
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
    EXPECT_TRUE(matches_transcript(child.output(), "FACTORIAL DE UN N\xC3\x9AMERO\n" + prompt + "\n5! = 120" + question +
                                                       "\nPrograma terminado.\n\n"));
}

} // namespace
