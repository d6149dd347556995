#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "digits.hpp"
#include "turn_control.hpp"

// The computation of a watched turn's n!, on a thread of its own, so that
// a stop shows at once: a GMP call under way cannot stop halfway, and the
// computation finishes it unseen, and frees its memory, while the dialogue
// goes on. Each computation starts only once the one before has ended, so
// that no two hold memory at once; the destructor waits for the last.
class BackgroundTurn {
public:
    BackgroundTurn() = default;
    ~BackgroundTurn() { finish(); }
    BackgroundTurn(const BackgroundTurn&) = delete;
    BackgroundTurn& operator=(const BackgroundTurn&) = delete;

    // Waits for the computation before, if any, and returns the control of
    // the next: a fresh one, never stopped.
    TurnControl& prepare();
    // Computes n! under that control (factorial_decimal) and returns its
    // digits, or its exception; throws TurnInterrupted as soon as the
    // control is asked to stop, even while the computation goes on.
    Digits compute(unsigned long n);

private:
    struct State {
        TurnControl control;
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        Digits digits;
        std::exception_ptr failure;
    };

    static void run(State& state, unsigned long n);
    void finish() noexcept;

    std::shared_ptr<State> state_;
    std::thread worker_;
};
