/*
 * Slow paths of the buffered streams, taken when a buffer is full or used up; refilling input
 * first flushes pending output.
 */
#include "stream.hpp"

#include <cstring>

void Output::put_past_buffer(std::string_view text)
{
    // Earlier text must reach the sink first; this also empties the buffer for the copy below.
    flush();
    if (text.size() >= buffer_.size()) { // a large result goes out in one piece
        sink_.write(text.data(), text.size());
        return;
    }
    std::memcpy(buffer_.data(), text.data(), text.size());
    used_ = text.size();
}

void Output::flush()
{
    if (used_ > 0)
        sink_.write(buffer_.data(), used_);
    used_ = 0;
}

bool Input::refill()
{
    if (ended_)
        return false;
    output_.flush();
    size_ = source_.read(buffer_.data(), buffer_.size(), question_);
    next_ = 0;
    ended_ = size_ == 0;
    return !ended_;
}

// Without the cast, byte 0xFF could read as -1, which is `end`.
int Input::peek_after_refill() { return refill() ? static_cast<unsigned char>(buffer_[next_]) : end; }

void Input::skip_rest_of_line()
{
    while (next_ < size_ || refill()) {
        const char* start = buffer_.data() + next_;
        const auto* line_end = static_cast<const char*>(std::memchr(start, '\n', size_ - next_));
        if (line_end != nullptr) {
            next_ += static_cast<std::size_t>(line_end - start) + 1;
            return;
        }
        // No line end here: dropping the whole chunk makes the loop refill.
        next_ = size_;
    }
}
