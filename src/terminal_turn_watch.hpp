#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "interrupt_wait.hpp"
#include "stream.hpp"
#include "turn_watch.hpp"

// A long turn at a terminal: from about a second in, a status line on the
// line where the cursor stands ("Calculando n!… 40 %"), a few updates a
// second, and Ctrl-C asks the turn to stop instead of ending the program.
// The status goes to `terminal` straight, on a thread of its own; the
// dialogue writes nothing between begin() and clear_status().
class TerminalTurnWatch final : public TurnWatch {
public:
    explicit TerminalTurnWatch(Sink& terminal) : terminal_(terminal) {}
    ~TerminalTurnWatch() override { end(); }
    TerminalTurnWatch(const TerminalTurnWatch&) = delete;
    TerminalTurnWatch& operator=(const TerminalTurnWatch&) = delete;

    // Where Ctrl-C cannot be caught, the turn goes on unwatched: false.
    bool begin(TurnControl& control, std::int64_t number) override;
    void clear_status(bool stopped) override;
    void end() noexcept override;

private:
    void watch(TurnControl& control);
    void show(unsigned percent);
    void blank(std::size_t columns);

    Sink& terminal_;
    std::unique_ptr<InterruptWait> interrupts_;
    std::thread watcher_;
    std::mutex mutex_; // the terminal and what follows, between the two threads
    std::string number_;
    bool quiet_ = false;
    std::size_t shown_columns_ = 0; // of the status now on the screen
};
