#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

// A turn stopped before its end by the user (Ctrl-C at a terminal).
class TurnInterrupted final : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override;
};

// The percentages of a turn that one part of its computation counts its
// work in: the caller, which knows every part, hands each its range.
struct ProgressRange {
    unsigned first = 0;
    unsigned last = 100;
};

// What a long computation shares with whoever watches it: a request to stop
// it, which it heeds at its next checkpoint, and how far it has got. Every
// call may come from any thread.
class TurnControl {
public:
    void request_stop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool stop_requested() const noexcept { return stop_.load(std::memory_order_relaxed); }
    // A checkpoint: throws TurnInterrupted once a stop has been requested.
    void check() const
    {
        if (stop_requested())
            throw TurnInterrupted();
    }

    // The turn's work is counted in stages, each taking the percentages
    // from `first` to `last` and counting `units` of work of its own kind:
    // begin_stage starts one (from the computing thread, between stages),
    // advance counts some of it done.
    void begin_stage(unsigned first, unsigned last, std::uint64_t units) noexcept;
    void advance(std::uint64_t units) noexcept { done_.fetch_add(units, std::memory_order_relaxed); }
    // How far the turn has got, 0 to 99: a stage whose units were
    // underestimated stays at its last percentage until the next begins.
    [[nodiscard]] unsigned percent() const noexcept;

private:
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> first_{0};
    std::atomic<unsigned> last_{0};
    std::atomic<std::uint64_t> units_{1};
    std::atomic<std::uint64_t> done_{0};
};
