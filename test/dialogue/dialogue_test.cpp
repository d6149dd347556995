#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue.hpp"
#include "expected_output.hpp"
#include "factorial.hpp"
#include "factorial_digits.hpp"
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

// With the input already there, small turns go out together, in writes of
// the whole buffer; a large factorial's turn first writes what came before.
TEST(DialogueWriting, SmallTurnsShareWritesAndALargeOneWritesWhatCameBefore)
{
    std::string input;
    for (int turn = 0; turn < 10000; ++turn)
        input += "25\ns\n";
    StringSource many(input + "n\n", 1 << 16);
    StringSink sink;
    run_dialogue(many, sink);
    // Full buffers, and a flush before each of the three reads.
    EXPECT_LE(sink.write_ends.size(), sink.text.size() / (1 << 16) + 4);

    StringSource mixed("5\ns\n25\ns\n10000\nn\n", 1 << 16);
    StringSink mixed_sink;
    run_dialogue(mixed, mixed_sink);
    ASSERT_GE(mixed_sink.write_ends.size(), 3U); // the title and prompt before the first read, then
    EXPECT_EQ(mixed_sink.text.substr(0, mixed_sink.write_ends[1]),
              expected::title + expected::prompt + expected::result("5", "120") + expected::question +
                  expected::prompt + expected::result("25", "15511210043330985984000000") + expected::question +
                  expected::prompt);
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

// Each read says which question it answers, so that a line editor can keep
// one history for each: after a blank line at the number prompt, whose next
// read has no prompt of its own, the read is still for the number.
TEST(DialogueQuestions, EachReadNamesTheQuestionItAnswers)
{
    StringSource source("5\ns\n\n7\nn\n", 1);
    StringSink sink;
    run_dialogue(source, sink);
    using Q = Question;
    EXPECT_EQ(source.questions, (std::vector<Question>{Q::number, Q::number, Q::answer, Q::answer, Q::number, Q::number,
                                                       Q::number, Q::answer, Q::answer}));
}

// Input that cannot be read ends the dialogue with the error, after what was
// computed before it and without the farewell.
TEST(DialogueReadFailure, PassesTheErrorOnAfterTheResultsSoFar)
{
    class FailingSource final : public Source {
    public:
        std::size_t read(char* buffer, std::size_t capacity, Question /*question*/) override
        {
            if (input_.empty())
                throw ReadError(EIO);
            const std::size_t size = std::min(capacity, input_.size());
            input_.copy(buffer, size);
            input_.erase(0, size);
            return size;
        }

    private:
        std::string input_ = "5\ns\n";
    } source;
    StringSink sink;
    EXPECT_THROW(run_dialogue(source, sink), ReadError);
    EXPECT_EQ(sink.text, expected::title + expected::prompt + expected::result("5", "120") + expected::question +
                             expected::prompt);
}

// Stops the turn it watches at a chosen point, as Ctrl-C at a terminal
// would, and counts how its turns begin and end.
class StoppingWatch final : public TurnWatch {
public:
    enum class When { at_begin, as_writing_starts, never };
    explicit StoppingWatch(When when) : when_(when) {}
    bool begin(TurnControl& control, std::int64_t /*number*/) override
    {
        ++begun;
        control_ = &control;
        if (when_ == When::at_begin)
            control.request_stop();
        return true;
    }
    void clear_status(bool stopped) override
    {
        cleared_stopped.push_back(stopped);
        if (when_ == When::as_writing_starts)
            control_->request_stop();
    }
    void end() noexcept override { ++ended; }
    // Stops the turn from the outside, as the watcher's thread does.
    void stop() { control_->request_stop(); }

    int begun = 0;
    int ended = 0;
    std::vector<bool> cleared_stopped;

private:
    When when_;
    TurnControl* control_ = nullptr;
};

// 1400558! goes through the pool on any number of CPUs, so that a stop
// asked for at its start is heeded before any digit.
const std::string stopped_turns_input = "1400558\ns\n5\nn\n";

// That dialogue's output, the first turn showing `shown`.
std::string stopped_dialogue(const std::string& shown)
{
    return expected::title + expected::prompt + shown + expected::question + expected::prompt +
           expected::result("5", "120") + expected::question + expected::farewell;
}

TEST(DialogueInterrupted, AStoppedTurnSaysSoWhereItsResultWouldBeAndTheDialogueGoesOn)
{
    const struct {
        StoppingWatch::When when;
        std::string shown;    // where the result would be
        bool cleared_stopped; // what the watch was told as the status went
    } cases[] = {
        {StoppingWatch::When::at_begin, expected::interrupted, true},
        {StoppingWatch::When::as_writing_starts, "\n1400558! = " + expected::interrupted, false},
    };
    for (const auto& c : cases) {
        StringSource source(stopped_turns_input);
        StringSink sink;
        StoppingWatch watch(c.when);
        run_dialogue(source, sink, watch);
        EXPECT_EQ(sink.text, stopped_dialogue(c.shown));
        EXPECT_EQ(watch.begun, 1) << "5! is from the table: not watched";
        EXPECT_EQ(watch.ended, 1);
        ASSERT_EQ(watch.cleared_stopped.size(), 1U);
        EXPECT_EQ(watch.cleared_stopped[0], c.cleared_stopped);
    }
}

// Stopped while its digits go out, a turn keeps what was written, and the
// line follows them.
TEST(DialogueInterrupted, DigitsWrittenBeforeTheStopStay)
{
    StoppingWatch watch(StoppingWatch::When::never);
    StringSink sink;
    constexpr std::size_t stop_after = 300000;
    StopAfterSink stopping(sink, stop_after, [&] { watch.stop(); });
    StringSource source(stopped_turns_input);
    run_dialogue(source, stopping, watch);
    const std::string head = expected::title + expected::prompt + "\n1400558! = ";
    const std::string tail = expected::interrupted + expected::question + expected::prompt +
                             expected::result("5", "120") + expected::question + expected::farewell;
    ASSERT_TRUE(sink.text.size() > head.size() + tail.size() && ends_with(sink.text, tail)) << sink.text.size();
    const std::size_t written = sink.text.size() - head.size() - tail.size();
    EXPECT_GE(written, stop_after - head.size()) << "digits written before the stop were lost";
    const std::string digits = factorial_digits(1400558);
    EXPECT_LT(written, digits.size()) << "the turn was not stopped";
    EXPECT_EQ(sink.text.substr(head.size(), written), digits.substr(0, written));
}

} // namespace
