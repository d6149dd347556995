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

// A failed write ends the dialogue there: the error reaches the caller and
// no more input is read, so nothing more is computed for nobody.
TEST(DialogueWriteFailure, StopsReadingAtTheFailedWrite)
{
    for (int good_writes = 0; good_writes <= 2; ++good_writes) {
        int reads = 0;
        int reads_at_failure = -1;
        StringSource source("5\ns\n6\ns\n7\nn\n", 2, [&] { ++reads; });
        FailingSink sink(good_writes);
        try {
            run_dialogue(source, sink);
        } catch (const WriteError& error) {
            reads_at_failure = reads;
            EXPECT_EQ(error.code().value(), ENOSPC);
        }
        EXPECT_EQ(reads_at_failure, good_writes) << "after " << good_writes << " good writes";
    }
}

} // namespace
