#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "stream.hpp"

// Hands out `input` in pieces of at most `piece` bytes, so that refills happen
// inside numbers and lines; `on_read` sees every read before it is served,
// and `questions` records the question each read was for.
class StringSource final : public Source {
public:
    explicit StringSource(std::string input, std::size_t piece = 7, std::function<void()> on_read = {})
        : input_(std::move(input)), piece_(piece), on_read_(std::move(on_read))
    {
    }

    std::size_t read(char* buffer, std::size_t capacity, Question question) override
    {
        questions.push_back(question);
        if (on_read_)
            on_read_();
        const std::size_t size = std::min({capacity, piece_, input_.size() - next_});
        std::memcpy(buffer, input_.data() + next_, size);
        next_ += size;
        if (ended_)
            ++reads_after_end;
        ended_ = size == 0;
        return size;
    }

    int reads_after_end = 0;
    std::vector<Question> questions;

private:
    std::string input_;
    std::size_t piece_;
    std::function<void()> on_read_;
    std::size_t next_ = 0;
    bool ended_ = false;
};

// Keeps what is written, and where each write ended.
class StringSink final : public Sink {
public:
    void write(const char* bytes, std::size_t size) override
    {
        text.append(bytes, size);
        write_ends.push_back(text.size());
    }
    std::string text;
    std::vector<std::size_t> write_ends;
};

// Passes every write on to `sink`, and calls `then` once `bytes` have gone.
class StopAfterSink final : public Sink {
public:
    StopAfterSink(Sink& sink, std::size_t bytes, std::function<void()> then)
        : sink_(sink), left_(bytes), then_(std::move(then))
    {
    }
    void write(const char* bytes, std::size_t size) override
    {
        sink_.write(bytes, size);
        if (left_ == 0)
            return;
        left_ -= std::min(left_, size);
        if (left_ == 0)
            then_();
    }

private:
    Sink& sink_;
    std::size_t left_;
    std::function<void()> then_;
};

// Accepts `good_writes` writes, then fails every one as a full disk would.
class FailingSink final : public Sink {
public:
    explicit FailingSink(int good_writes) : good_writes_(good_writes) {}
    void write(const char* bytes, std::size_t size) override
    {
        if (good_writes_-- <= 0)
            throw WriteError(ENOSPC);
        text.append(bytes, size);
    }
    std::string text;

private:
    int good_writes_;
};
