#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "interrupt_grace.hpp"
#include "interrupt_wait.hpp"
#include "stream.hpp"
#include "terminal_screen.hpp"
#include "turn_watch.hpp"

// A long turn at a terminal: from about a second in, a status line on the
// line where the cursor stands ("Calculando n!… 40 %", shorter where the
// window is narrow: status_text), a few updates a second, and Ctrl-C asks
// the turn to stop instead of ending the program, which `grace` is told.
// Keys typed meanwhile are not echoed over it (KeysUnechoed). The status
// goes to `terminal` straight, on a thread of its own, the cursor left at
// its start, so that a window made narrower meanwhile, which rewraps it,
// leaves nothing of it once cleared; the dialogue writes nothing between
// begin() and clear_status().
class TerminalTurnWatch final : public TurnWatch {
public:
    TerminalTurnWatch(Sink& terminal, InterruptGrace& grace) : terminal_(terminal), grace_(grace) {}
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

    Sink& terminal_;
    InterruptGrace& grace_;
    std::unique_ptr<InterruptWait> interrupts_;
    std::unique_ptr<KeysUnechoed> unechoed_;
    std::thread watcher_;
    std::mutex mutex_; // the terminal and what follows, between the two threads
    std::string number_;
    bool quiet_ = false;
    std::size_t shown_columns_ = 0; // of the status now on the screen, 0 for none
    std::size_t shown_width_ = 0;   // the window's width when it was drawn
};
