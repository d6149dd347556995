#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue.hpp"
#include "string_streams.hpp"
#include "transcripts.hpp"

namespace {

class DialogueTranscript : public testing::TestWithParam<Transcript> {};

TEST_P(DialogueTranscript, WritesExactlyTheExpectedBytes)
{
    StringSource source(GetParam().input);
    StringSink sink;
    run_dialogue(source, sink);
    EXPECT_TRUE(matches_transcript(sink.text, GetParam().output));
}

TEST_P(DialogueTranscript, DoesNotDependOnHowInputArrives)
{
    StringSource source(GetParam().input, 1 << 16);
    StringSink sink;
    run_dialogue(source, sink);
    EXPECT_TRUE(matches_transcript(sink.text, GetParam().output));
}

INSTANTIATE_TEST_SUITE_P(Transcripts, DialogueTranscript, testing::ValuesIn(transcripts()), transcript_name);

// A user types one line at a time: whenever the program asks for more input,
// the question it is waiting on must already have been written out.
TEST(DialogueWaiting, EveryPromptIsWrittenBeforeTheProgramWaits)
{
    StringSink sink;
    std::vector<std::string> seen_at_each_wait;
    StringSource source("5\ns\n7\n", 2, [&] { seen_at_each_wait.push_back(sink.text); });
    run_dialogue(source, sink);

    ASSERT_GE(seen_at_each_wait.size(), 4U);
    for (const std::string& seen : seen_at_each_wait) {
        EXPECT_TRUE(ends_with(seen, expected::prompt) || ends_with(seen, expected::question))
            << testing::PrintToString(seen);
    }
}

// Once the source has said the input ended, it is not asked again: on a
// terminal a second read would wait for the user after all.
TEST(DialogueWaiting, NeverReadsAgainAfterTheEnd)
{
    for (const char* input : {"", "5", "5\n", "5\n\n", "5\ns\n", "-"}) {
        StringSource source(input, 1);
        StringSink sink;
        run_dialogue(source, sink);
        EXPECT_EQ(source.reads_after_end, 0) << testing::PrintToString(input);
    }
}

} // namespace
