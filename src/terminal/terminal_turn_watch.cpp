#include "terminal_turn_watch.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "status_text.hpp"

namespace {

// A turn shorter than this shows nothing; a longer one is redrawn at most
// this often, which is enough to see it move.
constexpr std::chrono::milliseconds first_status{1000};
constexpr std::chrono::milliseconds status_interval{250};

} // namespace

bool TerminalTurnWatch::begin(TurnControl& control, std::int64_t number)
{
    end();
    try {
        interrupts_ = std::make_unique<InterruptWait>();
    } catch (const std::system_error&) {
        return false; // watched or not, the turn's result is the same
    }
    number_ = std::to_string(number);
    quiet_ = false;
    shown_columns_ = 0;
    unechoed_ = std::make_unique<KeysUnechoed>();
    try {
        watcher_ = std::thread([this, &control] { watch(control); });
    } catch (const std::system_error&) {
        unechoed_.reset();
        interrupts_.reset();
        return false;
    }
    return true;
}

void TerminalTurnWatch::watch(TurnControl& control)
{
    using clock = std::chrono::steady_clock;
    auto next = clock::now() + first_status;
    unsigned shown = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - clock::now());
        switch (interrupts_->wait(std::max(left, std::chrono::milliseconds{0}))) {
        case InterruptWait::Event::woken:
            return;
        case InterruptWait::Event::interrupt:
            grace_.turn_stopped();
            control.request_stop();
            break;
        case InterruptWait::Event::timeout:
            if (clock::now() < next)
                break;
            // Shown never to go back: a new stage may begin at a percentage a moment below.
            shown = std::max(shown, control.percent());
            show(shown);
            next += status_interval;
            break;
        }
    }
}

void TerminalTurnWatch::show(unsigned percent)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (quiet_)
        return;
    const std::size_t width = output_columns();
    const std::string status = status_text(number_, percent, width);
    try {
        // A resize may have rewrapped the status drawn before, and a shorter
        // form would leave the end of the longer one.
        if (shown_columns_ > 0 && (width != shown_width_ || columns_of(status) < shown_columns_))
            clear_from_line_start(terminal_);
        const std::string drawn = "\r" + status + "\r";
        terminal_.write(drawn.data(), drawn.size());
        shown_columns_ = columns_of(status);
        shown_width_ = width;
    } catch (const WriteError&) {
        quiet_ = true; // the dialogue's next write fails the same way, and says so
    }
}

void TerminalTurnWatch::clear_status(bool stopped)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (quiet_)
        return;
    quiet_ = true;
    try {
        if (shown_columns_ > 0 || stopped)
            clear_from_line_start(terminal_);
    } catch (const WriteError&) {
        // As above: the dialogue's own write reports it.
    }
    shown_columns_ = 0;
}

void TerminalTurnWatch::end() noexcept
{
    if (watcher_.joinable()) {
        interrupts_->wake();
        watcher_.join();
    }
    unechoed_.reset();
    interrupts_.reset();
}
