#pragma once

#include <cstdint>

#include "turn_control.hpp"

// What watches a long turn: at a terminal, a status line while it computes
// and Ctrl-C to stop it (TerminalTurnWatch); in a pipe or a file, nothing.
class TurnWatch {
public:
    virtual ~TurnWatch() = default;
    // A turn for number! begins: until end(), `control` may be asked to
    // stop where the result is true.
    virtual bool begin(TurnControl& control, std::int64_t number) = 0;
    // The turn's own text follows: no status from here on, and the line
    // it was shown on blank again. `stopped` for a turn interrupted before
    // any of its result was written, whose line is blanked in any case.
    virtual void clear_status(bool stopped) = 0;
    // The turn is over; Ctrl-C acts again as it does outside turns.
    virtual void end() noexcept = 0;
};

// Watches nothing: Ctrl-C ends the program as the system has it.
class NoTurnWatch final : public TurnWatch {
public:
    bool begin(TurnControl& /*control*/, std::int64_t /*number*/) override { return false; }
    void clear_status(bool /*stopped*/) override {}
    void end() noexcept override {}
};
