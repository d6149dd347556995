#pragma once

#include <chrono>
#include <memory>

// Ctrl-C at the console caught instead of ending the program, for as long
// as one of these lives, and waited for on one thread. Made on the main
// thread before the threads of what it guards are started: on Linux they
// inherit its blocked SIGINT. One at a time. One source per platform.
class InterruptWait {
public:
    enum class Event { interrupt, woken, timeout };

    // Throws std::system_error where the system will not let it catch Ctrl-C.
    InterruptWait();
    // Ctrl-C acts as before again; one pressed since the last wait is dropped.
    ~InterruptWait();
    InterruptWait(const InterruptWait&) = delete;
    InterruptWait& operator=(const InterruptWait&) = delete;

    // Returns at Ctrl-C, after wake() or after `timeout`, whichever comes first.
    Event wait(std::chrono::milliseconds timeout);
    // From any thread: the wait under way, or the next, returns `woken`.
    void wake();

private:
    struct State;
    std::unique_ptr<State> state_;
};
