#include "interrupt_wait.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

// SIGINT is blocked in every thread while this lives, so that none is
// ended by it, and read from a signalfd: it comes to the waiting thread
// as a file becoming readable, beside the eventfd that wake() writes.
struct InterruptWait::State {
    sigset_t interrupt{};
    sigset_t previous_mask{};
    int signals = -1;
    int wakes = -1;

    State()
    {
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        if (const int error = pthread_sigmask(SIG_BLOCK, &interrupt, &previous_mask); error != 0)
            throw std::system_error(error, std::generic_category());
        signals = signalfd(-1, &interrupt, SFD_CLOEXEC | SFD_NONBLOCK);
        wakes = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (signals < 0 || wakes < 0) {
            const int error = errno;
            release();
            throw std::system_error(error, std::generic_category());
        }
    }
    ~State() { release(); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void release() noexcept
    {
        if (signals >= 0) {
            // A Ctrl-C still pending would end the program as soon as
            // SIGINT is unblocked: it came during the turn, and is dropped.
            signalfd_siginfo info{};
            while (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            }
            close(signals);
        }
        if (wakes >= 0)
            close(wakes);
        (void)pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    }
};

InterruptWait::InterruptWait() : state_(std::make_unique<State>()) {}

InterruptWait::~InterruptWait() = default;

InterruptWait::Event InterruptWait::wait(std::chrono::milliseconds timeout)
{
    pollfd watched[2] = {{state_->signals, POLLIN, 0}, {state_->wakes, POLLIN, 0}};
    const int ready = poll(watched, 2, static_cast<int>(timeout.count()));
    if (ready <= 0)
        return Event::timeout; // an EINTR as well: the caller's next wait goes on
    if ((watched[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        if (read(state_->wakes, &count, sizeof count) < 0)
            return Event::timeout; // read already by a wait before: the caller waits again
        return Event::woken;
    }
    signalfd_siginfo info{};
    if (read(state_->signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return Event::timeout;
    return Event::interrupt;
}

void InterruptWait::wake()
{
    const std::uint64_t one = 1;
    // Fails only when the count is full, when the wait is woken already.
    if (write(state_->wakes, &one, sizeof one) < 0)
        return;
}
