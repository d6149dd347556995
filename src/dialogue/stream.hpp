#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <system_error>

// The question that the bytes being read answer. A line editor keeps one
// history for each; a plain stream of bytes has no use for it.
enum class Question { number, answer };

// Input that cannot be read: the program stops, since it cannot tell what
// the user meant, and says so rather than take it for the end of the input.
class ReadError : public std::system_error {
public:
    explicit ReadError(int errno_value) : std::system_error(errno_value, std::generic_category()) {}
};

// Where bytes come from and go to: the console in the program, strings in the tests.
class Source {
public:
    virtual ~Source() = default;
    // Fills up to `capacity` bytes of the reply to `question`; 0 means the
    // input has ended. Throws ReadError when the input cannot be read.
    virtual std::size_t read(char* buffer, std::size_t capacity, Question question) = 0;
};

// Output that cannot be written: the program stops, since nobody would see
// what it computes next.
class WriteError : public std::system_error {
public:
    explicit WriteError(int errno_value) : std::system_error(errno_value, std::generic_category()) {}
};

class Sink {
public:
    virtual ~Sink() = default;
    // Writes every byte or throws WriteError.
    virtual void write(const char* bytes, std::size_t size) = 0;
};

// Buffered output: text is handed to the sink in large pieces, and only when
// the buffer is full or the program is about to wait for input.
class Output {
public:
    explicit Output(Sink& sink) : sink_(sink) {}
    // Inline: a turn puts half a dozen short pieces.
    void put(std::string_view text)
    {
        if (text.size() > buffer_.size() - used_) {
            put_past_buffer(text);
            return;
        }
        std::memcpy(buffer_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void flush();

private:
    void put_past_buffer(std::string_view text);

    Sink& sink_;
    std::array<char, 1 << 16> buffer_{};
    std::size_t used_ = 0;
};

// Buffered input that flushes `output` before every read that may wait, so a
// prompt is always on the screen while the user types, and that stays ended
// once the source has reported the end: a terminal is never asked again.
class Input {
public:
    static constexpr int end = -1;

    Input(Source& source, Output& output) : source_(source), output_(output) {}
    // The question that the reads from here on answer, until the next ask.
    void ask(Question question) { question_ = question; }
    // The next byte as 0..255, or `end`. Inline: numbers are read a byte at a time.
    int peek() { return next_ < size_ ? static_cast<unsigned char>(buffer_[next_]) : peek_after_refill(); }
    int get()
    {
        const int c = peek();
        if (c != end)
            ++next_;
        return c;
    }
    // Up to and including the next line end, or to the end. Inline for the
    // usual line, whose end is the next byte.
    void skip_line()
    {
        if (next_ < size_ && buffer_[next_] == '\n')
            ++next_;
        else
            skip_rest_of_line();
    }

private:
    void skip_rest_of_line();
    bool refill();
    int peek_after_refill();

    Source& source_;
    Output& output_;
    Question question_ = Question::number;
    std::array<char, 1 << 16> buffer_{};
    std::size_t size_ = 0;
    std::size_t next_ = 0;
    bool ended_ = false;
};
