#include "background_turn.hpp"

#include <chrono>
#include <system_error>
#include <utility>

#include "factorial.hpp"

namespace {

// How often the waiting dialogue looks at the stop flag: the watcher that
// sets it cannot wake this wait, and a twentieth of a second is not seen.
constexpr std::chrono::milliseconds stop_poll{50};

} // namespace

void BackgroundTurn::finish() noexcept
{
    if (worker_.joinable())
        worker_.join();
}

TurnControl& BackgroundTurn::prepare()
{
    finish();
    state_ = std::make_shared<State>();
    return state_->control;
}

void BackgroundTurn::run(State& state, unsigned long n)
{
    // The digits go to the dialogue as soon as they are known: the turn
    // gives its memory back after that, while they are written out. Once
    // only: a failure after them would find the turn done.
    const auto publish = [&state](Digits&& digits, std::exception_ptr failure) {
        // A turn given up on keeps nothing: its digits would stay in
        // memory until the next turn.
        if (state.control.stop_requested())
            digits = Digits();
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (state.done)
            return;
        state.digits = std::move(digits);
        state.failure = std::move(failure);
        state.done = true;
        state.changed.notify_all();
    };
    try {
        factorial_decimal(n, state.control, [&](Digits&& digits) { publish(std::move(digits), nullptr); });
    } catch (...) {
        publish(Digits(), std::current_exception());
    }
}

Digits BackgroundTurn::compute(unsigned long n)
{
    // The worker holds the state too: it outlives a turn given up on.
    const std::shared_ptr<State> state = state_;
    try {
        worker_ = std::thread([state, n] { run(*state, n); });
    } catch (const std::system_error&) {
        return factorial_decimal(n, state->control); // no thread to spare: stopped at its checkpoints alone
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->changed.wait_for(lock, stop_poll, [&] { return state->done; }))
        state->control.check();
    if (state->failure)
        std::rethrow_exception(state->failure);
    return std::move(state->digits);
}
