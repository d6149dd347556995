#include "interrupt_wait.hpp"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "sigint_file_linux.hpp"

// SIGINT is blocked in every thread while this lives, so that none is
// ended by it, and read from a signalfd (SigintFile): it comes to the
// waiting thread as a file becoming readable, beside the eventfd that
// wake() writes. A Ctrl-C still pending at the end came during the turn,
// and is dropped.
struct InterruptWait::State {
    SigintFile signals;
    int wakes = -1;

    State() : wakes(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (wakes < 0)
            throw std::system_error(errno, std::generic_category());
    }
    ~State() { close(wakes); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

InterruptWait::InterruptWait() : state_(std::make_unique<State>()) {}

InterruptWait::~InterruptWait() = default;

InterruptWait::Event InterruptWait::wait(std::chrono::milliseconds timeout)
{
    pollfd watched[2] = {{state_->signals.descriptor(), POLLIN, 0}, {state_->wakes, POLLIN, 0}};
    const int ready = poll(watched, 2, static_cast<int>(timeout.count()));
    if (ready <= 0)
        return Event::timeout; // an EINTR as well: the caller's next wait goes on
    if ((watched[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        if (read(state_->wakes, &count, sizeof count) < 0)
            return Event::timeout; // read already by a wait before: the caller waits again
        return Event::woken;
    }
    return state_->signals.take() ? Event::interrupt : Event::timeout;
}

void InterruptWait::wake()
{
    const std::uint64_t one = 1;
    // Fails only when the count is full, when the wait is woken already.
    if (write(state_->wakes, &one, sizeof one) < 0)
        return;
}
