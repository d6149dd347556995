// The line editor's byte-level logic alone: padding left out of terminfo
// strings, control characters echoed as ^X, the prompt held back across
// writes, and UTF-8 decoded as libedit would, bad bytes dropped.
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "string_streams.hpp"
#include "terminal_text.hpp"

namespace {

// Padding is "$<", a delay and ">", with * or / allowed after the number. An unclosed "$<5" is
// dropped to the end of the string, while "$5>" lacks the "<" and stays.
TEST(TerminalText, PaddingIsLeftOut)
{
    const struct {
        const char* capability;
        const char* sent;
    } cases[] = {
        {"\x1b[J", "\x1b[J"}, {"\x1b[J$<5>", "\x1b[J"}, {"$<2/>\x1b[K", "\x1b[K"}, {"a$<5*>b$<1>c", "abc"},
        {"a$<5", "a"},        {"$5>", "$5>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(without_padding(c.capability), c.sent) << testing::PrintToString(c.capability);
}

// The letter is the byte with bit 0x40 flipped: 0x03 gives 0x43, C, and 0x7f gives 0x3f, the
// question mark. 0xC3 passes unchanged, so a UTF-8 character echoed byte by byte stays whole.
TEST(TerminalText, ControlCharactersAreEchoedAsCaretAndALetter)
{
    const struct {
        char byte;
        const char* echo;
    } cases[] = {{'7', "7"},     {'\x03', "^C"}, {'\x1b', "^["}, {'\0', "^@"},
                 {'\x7f', "^?"}, {'\x1f', "^_"}, {' ', " "},     {'\xC3', "\xC3"}};
    for (const auto& c : cases) {
        // Starts non-empty to show that the echo is appended, not assigned.
        std::string echo = "x";
        append_echo(echo, c.byte);
        EXPECT_EQ(echo, std::string("x") + c.echo) << static_cast<int>(static_cast<unsigned char>(c.byte));
    }
}

// Writes split across line ends: what ends a line goes out, the rest waits
// for the next line end, or goes out once it passes the most held.
TEST(TerminalText, TheUnfinishedLastLineIsHeld)
{
    StringSink out;
    // Carried from step to step, as is `out`, so the steps depend on their order and out_so_far is
    // cumulative.
    std::string held;
    const struct {
        const char* written;
        const char* out_so_far;
        const char* held;
    } steps[] = {
        {"title\n\nprompt: ", "title\n\n", "prompt: "},
        {"", "title\n\n", "prompt: "},
        {"more", "title\n\n", "prompt: more"},
        {"\n5! = 120\n\nq? ", "title\n\nprompt: more\n5! = 120\n\n", "q? "},
        {"\n", "title\n\nprompt: more\n5! = 120\n\nq? \n", ""},
        {"0123456789abc", "title\n\nprompt: more\n5! = 120\n\nq? \n0123456789abc", ""}, // past the most held
    };
    for (const auto& step : steps) {
        // The most held is 12 bytes: "prompt: more" is exactly 12 and still waits, while
        // "0123456789abc" is 13 and goes out without a line end.
        write_holding_last_line(out, held, step.written, std::char_traits<char>::length(step.written), 12);
        EXPECT_EQ(out.text, step.out_so_far) << "after " << testing::PrintToString(step.written);
        EXPECT_EQ(held, step.held) << "after " << testing::PrintToString(step.written);
    }
}

class Utf8Decoding : public testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string at once, since the next setlocale call may overwrite what the
        // pointer refers to. TearDown runs after a skip too, and needs it.
        previous_ = std::setlocale(LC_CTYPE, nullptr);
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
            GTEST_SKIP() << "no C.UTF-8 locale";
    }
    void TearDown() override { (void)std::setlocale(LC_CTYPE, previous_.c_str()); }

    static std::wstring decoded(const std::string& bytes)
    {
        // A new decoder for each case, so an unfinished sequence cannot leak into the next.
        // `character` is read only when take() returns true; bytes left incomplete at the end add
        // nothing.
        Utf8Decoder decoder;
        std::wstring characters;
        wchar_t character = 0;
        for (const char byte : bytes)
            if (decoder.take(byte, character))
                characters += character;
        return characters;
    }

private:
    std::string previous_;
};

// The byte that breaks a sequence is not lost with it: in E2 82 C3 A9, C3 ends the unfinished
// three-byte character and begins é. C0 AF would give 0x2F, a slash, in more bytes than it needs,
// so both are dropped.
TEST_F(Utf8Decoding, BadBytesAreDroppedAndTheNextCharacterResynchronises)
{
    const struct {
        const char* name;
        std::string bytes;
        std::wstring characters;
    } cases[] = {
        {"ASCII", "12", L"12"},
        {"two bytes", "\xC3\xA9", L"\u00E9"},
        {"a character broken off by ASCII", "\xC3\x41", L"A"},
        {"a byte that begins nothing", "\xFF\x41", L"A"},
        {"an overlong slash", "\xC0\xAF", L""},
        {"four bytes", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {"three bytes cut short, then two", "\xE2\x82\xC3\xA9", L"\u00E9"},
        {"a lone continuation byte",
         "\x80"
         "7",
         L"7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(c.bytes), c.characters) << c.name;
}

} // namespace
