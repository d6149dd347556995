// Buffered input and output: what goes to the sink when, and how reads
// refill across lines longer than the buffer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stream.hpp"
#include "string_streams.hpp"

namespace {

constexpr std::size_t buffer_size = 1 << 16;

TEST(Output, SmallPiecesWaitForTheFlushAndGoOutTogether)
{
    StringSink sink;
    Output out(sink);
    out.put("one ");
    out.put("two");
    EXPECT_TRUE(sink.write_ends.empty());
    out.flush();
    out.flush(); // nothing more to write
    EXPECT_EQ(sink.text, "one two");
    EXPECT_EQ(sink.write_ends.size(), 1U);
}

TEST(Output, TextLargerThanTheBufferGoesOutWholeAfterWhatWasHeld)
{
    StringSink sink;
    Output out(sink);
    const std::string large(buffer_size + 10, 'x');
    out.put("held ");
    out.put(large);
    EXPECT_EQ(sink.text, "held " + large);
    EXPECT_EQ(sink.write_ends, (std::vector<std::size_t>{5, 5 + large.size()}));
    // A piece that does not fit beside what is held: the held text goes first.
    out.put(std::string(buffer_size - 1, 'a'));
    out.put("bc");
    EXPECT_EQ(sink.write_ends.size(), 3U);
    out.flush();
    EXPECT_EQ(sink.text, "held " + large + std::string(buffer_size - 1, 'a') + "bc");
}

TEST(Input, FlushesTheOutputBeforeEveryRead)
{
    StringSink sink;
    Output out(sink);
    std::vector<std::string> seen;
    StringSource source("ab", 1, [&] { seen.push_back(sink.text); });
    Input in(source, out);
    out.put("prompt");
    EXPECT_EQ(in.get(), 'a');
    out.put(" again");
    EXPECT_EQ(in.get(), 'b');
    EXPECT_EQ(in.get(), Input::end);
    EXPECT_EQ(seen, (std::vector<std::string>{"prompt", "prompt again", "prompt again"}));
}

// A line longer than the buffer is skipped over several refills, and the
// byte after its end is the next one read; at the end nothing is read again.
TEST(Input, SkipsLinesOfAnyLengthAndStaysEnded)
{
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, buffer_size}) {
        StringSink sink;
        Output out(sink);
        StringSource source("x\n" + std::string(3 * buffer_size, 'y') + "\nz\n", piece);
        Input in(source, out);
        EXPECT_EQ(in.peek(), 'x');
        in.skip_line();
        in.skip_line();
        EXPECT_EQ(in.get(), 'z') << "pieces of " << piece;
        in.skip_line();
        EXPECT_EQ(in.peek(), Input::end);
        in.skip_line();
        EXPECT_EQ(in.get(), Input::end);
        EXPECT_EQ(source.reads_after_end, 0) << "pieces of " << piece;
    }
}

} // namespace
