#include "terminal_turn_watch.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

namespace {

// A turn shorter than this shows nothing; a longer one is redrawn at most
// this often, which is enough to see it move.
constexpr std::chrono::milliseconds first_status{1000};
constexpr std::chrono::milliseconds status_interval{250};

// The terminal's echo of Ctrl-C ("^C") beside the status, blanked with it.
constexpr std::size_t echo_columns = 2;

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
    try {
        watcher_ = std::thread([this, &control] { watch(control); });
    } catch (const std::system_error&) {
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
    // "…" is three bytes and one column.
    const std::string status = "\rCalculando " + number_ + "!\xE2\x80\xA6 " + std::to_string(percent) + " %";
    try {
        terminal_.write(status.data(), status.size());
        shown_columns_ = std::max(shown_columns_, status.size() - 3);
    } catch (const WriteError&) {
        quiet_ = true; // the dialogue's next write fails the same way, and says so
    }
}

void TerminalTurnWatch::blank(std::size_t columns)
{
    // Spaces, then back: every terminal and console takes it.
    const std::string blanks = "\r" + std::string(columns, ' ') + "\r";
    try {
        terminal_.write(blanks.data(), blanks.size());
    } catch (const WriteError&) {
        // As above: the dialogue's own write reports it.
    }
}

void TerminalTurnWatch::clear_status(bool stopped)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (quiet_)
        return;
    quiet_ = true;
    if (shown_columns_ > 0 || stopped)
        blank(shown_columns_ + echo_columns);
    shown_columns_ = 0;
}

void TerminalTurnWatch::end() noexcept
{
    if (watcher_.joinable()) {
        interrupts_->wake();
        watcher_.join();
    }
    interrupts_.reset();
}
