#pragma once

#include <atomic>
#include <chrono>

// When Ctrl-C last stopped a turn, shared by the watch that took it and the
// prompt that comes next: a Ctrl-C pressed twice in quick succession is
// one interrupt, and its second press must not end the program at the
// question. Every call may come from any thread.
class InterruptGrace {
public:
    // How long after a turn's stop a Ctrl-C still belongs to it.
    static constexpr std::chrono::milliseconds grace{1000};

    // A Ctrl-C has just stopped a turn.
    void turn_stopped() noexcept { stopped_at_.store(now(), std::memory_order_relaxed); }
    // Whether a Ctrl-C now belongs to the last stop.
    [[nodiscard]] bool within_grace() const noexcept
    {
        const auto stopped = stopped_at_.load(std::memory_order_relaxed);
        return stopped != never && now() - stopped < grace.count();
    }

private:
    static constexpr long long never = -1;
    static long long now() noexcept
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::atomic<long long> stopped_at_{never};
};
