#include "interrupt_wait.hpp"

#include <atomic>
#include <system_error>

#include <windows.h>

namespace {

// The console calls its handlers with no context of ours, on a thread of
// its own: the event to set is kept process-wide, set while an
// InterruptWait lives (the prompts keep theirs in console_interrupts).
std::atomic<HANDLE>& interrupt_event()
{
    static std::atomic<HANDLE> event{nullptr};
    return event;
}

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console, logging off: as the system has it
    const HANDLE interrupt = interrupt_event().load();
    if (interrupt == nullptr)
        return FALSE;
    SetEvent(interrupt);
    return TRUE;
}

std::system_error last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

} // namespace

struct InterruptWait::State {
    HANDLE interrupt;
    HANDLE wakes;

    State()
        : interrupt(CreateEventW(nullptr, FALSE, FALSE, nullptr)), wakes(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        if (interrupt == nullptr || wakes == nullptr) {
            const std::system_error error = last_error();
            release();
            throw error;
        }
        interrupt_event().store(interrupt);
        if (SetConsoleCtrlHandler(&on_console_event, TRUE) == 0) {
            const std::system_error error = last_error();
            release();
            throw error;
        }
    }
    ~State()
    {
        (void)SetConsoleCtrlHandler(&on_console_event, FALSE);
        release();
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void release() noexcept
    {
        interrupt_event().store(nullptr);
        if (interrupt != nullptr)
            CloseHandle(interrupt);
        if (wakes != nullptr)
            CloseHandle(wakes);
    }
};

InterruptWait::InterruptWait() : state_(std::make_unique<State>()) {}

InterruptWait::~InterruptWait() = default;

InterruptWait::Event InterruptWait::wait(std::chrono::milliseconds timeout)
{
    const HANDLE events[2] = {state_->wakes, state_->interrupt};
    switch (WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(timeout.count()))) {
    case WAIT_OBJECT_0:
        return Event::woken;
    case WAIT_OBJECT_0 + 1:
        return Event::interrupt;
    default:
        return Event::timeout;
    }
}

void InterruptWait::wake() { SetEvent(state_->wakes); }
