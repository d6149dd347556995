#include "console_interrupts_windows.hpp"

#include <atomic>

#include <windows.h>

namespace {

// The console calls its handlers with no context of ours, on a thread of
// its own: what they need is kept here, process-wide, while a
// PromptInterrupts lives.
struct PromptState {
    std::atomic<const InterruptGrace*> grace{nullptr};
    std::atomic<bool> ending{false};
    HANDLE dropped = nullptr; // set for a Ctrl-C dropped within the grace
};

PromptState& prompt_state()
{
    static PromptState state;
    return state;
}

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console, logging off: as the system has it
    PromptState& state = prompt_state();
    const InterruptGrace* grace = state.grace.load();
    if (grace == nullptr)
        return FALSE;
    if (grace->within_grace()) {
        SetEvent(state.dropped);
        return TRUE;
    }
    state.ending.store(true);
    // The shell's prompt on a line of its own, then the system's own ending for Ctrl-C.
    DWORD written = 0;
    (void)WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\r\n", 2, &written, nullptr);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// How long a read cut short by Ctrl-C waits for the console's handler,
// which runs on a thread of its own, to say which it was.
constexpr DWORD handler_wait_ms = 200;

} // namespace

PromptInterrupts::PromptInterrupts(const InterruptGrace& grace)
{
    PromptState& state = prompt_state();
    state.dropped = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (state.dropped == nullptr)
        return; // Ctrl-C ends the program as the system has it
    state.grace.store(&grace);
    if (SetConsoleCtrlHandler(&on_console_event, TRUE) == 0)
        state.grace.store(nullptr);
}

PromptInterrupts::~PromptInterrupts()
{
    PromptState& state = prompt_state();
    (void)SetConsoleCtrlHandler(&on_console_event, FALSE);
    state.grace.store(nullptr);
    if (state.dropped != nullptr)
        CloseHandle(state.dropped);
    state.dropped = nullptr;
}

void prompt_read_begins()
{
    PromptState& state = prompt_state();
    if (state.grace.load() != nullptr)
        ResetEvent(state.dropped); // a Ctrl-C between reads cut none short
}

bool prompt_read_cut_short()
{
    PromptState& state = prompt_state();
    if (state.grace.load() == nullptr)
        return false;
    if (WaitForSingleObject(state.dropped, handler_wait_ms) == WAIT_OBJECT_0)
        return true;
    if (state.ending.load())
        Sleep(INFINITE); // the handler is ending the program
    return false;
}
