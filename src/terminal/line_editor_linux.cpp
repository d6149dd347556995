#include "line_editor_linux.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <system_error>
#include <utility>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "editor_keys_linux.hpp"
#include "standard_streams.hpp"
#include "terminal_text.hpp"

namespace {

// A prompt is a short unfinished line; a longer one (never written by the
// dialogue) goes out at once rather than wait in memory.
constexpr std::size_t max_prompt = 4096;

// Lines each history keeps, the oldest dropped first.
constexpr int history_size = 500;

// A line longer than a person types (a paste) goes into no history.
constexpr std::size_t max_remembered = 1024;

// libedit keeps five buffers of four bytes a character, each as long as its
// line: past this many characters, the rest of the line is kept here
// instead, a byte a byte.
constexpr std::ptrdiff_t max_edited = 4096;

// What next_byte returns instead of a byte.
constexpr int read_failed = -1;
constexpr int input_ended = -2;

// What next_byte gives for a SIGINT: the key that the terminal turned into
// it, bound to LineEditor::on_interrupt_key.
constexpr int ctrl_c = 0x03;

// What libedit's reading function returns.
constexpr int got_character = 1;
constexpr int got_end = 0;
constexpr int got_error = -1;

LineEditor& editor_of(EditLine* editor)
{
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    return *static_cast<LineEditor*>(self);
}

// Installed for SIGWINCH and SIGCONT so that a resize, or fg after Ctrl-Z,
// interrupts the read: libedit's own handlers, armed anew only at the
// start of each line, run for the first such signal of a line alone.
void interrupt_read(int /*signal*/) {}

} // namespace

LineEditor::LineEditor(Sink& terminal, const InterruptGrace& grace) : terminal_(terminal), grace_(grace)
{
    editor_.reset(el_init("factorial", stdin, stdout, stderr));
    if (editor_ == nullptr)
        throw std::bad_alloc();
    EditLine* editor = editor_.get();
    el_set(editor, EL_CLIENTDATA, this);
    el_set(editor, EL_PROMPT, &LineEditor::prompt_of);
    el_set(editor, EL_EDITOR, "emacs");
    el_wset(editor, EL_GETCFN, &LineEditor::read_character);
    el_wset(editor, EL_ADDFN, history_older_function, L"the line before in this question's history", &history_older);
    el_wset(editor, EL_ADDFN, history_newer_function, L"the line after in this question's history", &history_newer);
    el_wset(editor, EL_ADDFN, search_older_function, L"the line before that begins as this one", &search_older);
    el_wset(editor, EL_ADDFN, search_newer_function, L"the line after that begins as this one", &search_newer);
    el_wset(editor, EL_ADDFN, interrupt_function, L"drop the line, or end on an empty one", &on_interrupt_key);
    bind_keys(editor);
    // libedit's handlers put the terminal back before Ctrl-C, SIGTERM or
    // SIGHUP end the program, and redraw the line after Ctrl-Z and fg.
    el_set(editor, EL_SIGNAL, 1);
    el_source(editor, nullptr); // the user's own ~/.editrc, if any: vi keys and the like
    // Last, once nothing can throw: the destructor puts them back.
    struct sigaction interrupt {};
    interrupt.sa_handler = &interrupt_read;
    sigemptyset(&interrupt.sa_mask);
    (void)sigaction(SIGWINCH, &interrupt, &previous_on_resize_);
    (void)sigaction(SIGCONT, &interrupt, &previous_on_continue_);
    catch_interrupts();
}

LineEditor::~LineEditor()
{
    (void)sigaction(SIGWINCH, &previous_on_resize_, nullptr);
    (void)sigaction(SIGCONT, &previous_on_continue_, nullptr);
    interrupts_.reset(); // a Ctrl-C not yet taken is dropped
    try {
        terminal_.write(prompt_.data(), prompt_.size());
    } catch (const WriteError&) {
        // The dialogue's own writes have reported a failing terminal already.
    }
}

void LineEditor::write(const char* bytes, std::size_t size)
{
    write_holding_last_line(terminal_, prompt_, bytes, size, max_prompt);
}

// The line is served in three parts, none of them copied on the way: what
// libedit edited, what came past its end, and the line end.
std::size_t LineEditor::read(char* buffer, std::size_t capacity, Question question)
{
    if (served_ == line_size_ && !next_line(question))
        return 0;
    std::size_t put = 0;
    const auto serve = [&](std::string_view part, std::size_t start) {
        if (served_ < start || served_ >= start + part.size() || put == capacity)
            return;
        const std::size_t count = std::min(capacity - put, start + part.size() - served_);
        std::memcpy(buffer + put, part.data() + (served_ - start), count);
        put += count;
        served_ += count;
    };
    serve(edited_, 0);
    serve(rest_of_long_line_, edited_.size());
    serve("\n", edited_.size() + rest_of_long_line_.size());
    return put;
}

// The next line from libedit, or false at the end of the input (Ctrl-D on
// an empty line, or the terminal gone).
bool LineEditor::next_line(Question question)
{
    if (ended_)
        return false;
    history_ = history_of(question);
    el_set(editor_.get(), EL_HIST, ::history, history_); // for the keys a ~/.editrc binds
    history_step_ = 0;
    typed_before_history_.clear();
    rest_of_long_line_ = std::string(); // a long one's memory goes back
    edited_ = {};
    served_ = 0;
    line_size_ = 0;
    int count = 0;
    const char* line = el_gets(editor_.get(), &count);
    prompt_.clear(); // libedit has shown it
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
    if (line == nullptr || count <= 0) {
        ended_ = true;
        if (read_errno_ != 0)
            throw ReadError(read_errno_);
        return false;
    }
    edited_ = std::string_view(line, static_cast<std::size_t>(count));
    if (edited_.back() == '\n')
        edited_.remove_suffix(1);
    line_size_ = edited_.size() + rest_of_long_line_.size() + 1;
    remember();
    return true;
}

// The history's lines are counted from the newest, 1 and up.
unsigned char LineEditor::step_history(bool older, bool by_prefix)
{
    const LineInfo* line = el_line(editor_.get());
    const std::string current(line->buffer, line->lastchar);
    // A search follows the line as it stands: once it is edited, from the
    // newest line again.
    if (by_prefix && history_step_ != 0 && current != shown_from_history_) {
        history_step_ = 0;
        typed_before_history_.clear();
    }
    const std::string typed = history_step_ == 0 ? current : typed_before_history_;
    const std::string_view prefix = by_prefix ? std::string_view(typed) : std::string_view();
    HistEvent event;
    int step = 0;
    int found = 0;
    for (int ok = ::history(history_, &event, H_FIRST); ok == 0; ok = ::history(history_, &event, H_NEXT)) {
        ++step;
        if (std::string_view(event.str).substr(0, prefix.size()) != prefix)
            continue;
        if (older && step > history_step_) {
            found = step;
            break;
        }
        if (!older && step < history_step_)
            found = step; // the last one before history_step_ is the nearest
    }
    if (found == 0 && (older || history_step_ == 0))
        return CC_NORM; // nothing there: the line stays as it is
    if (history_step_ == 0)
        typed_before_history_ = typed;
    history_step_ = found;
    if (found == 0) {
        replace_line(typed_before_history_);
        return CC_REFRESH;
    }
    ::history(history_, &event, H_FIRST);
    for (int i = 1; i < found; ++i)
        ::history(history_, &event, H_NEXT);
    shown_from_history_ = event.str;
    replace_line(shown_from_history_);
    return CC_REFRESH;
}

void LineEditor::replace_line(const std::string& text)
{
    EditLine* editor = editor_.get();
    const LineInfoW* line = el_wline(editor);
    el_cursor(editor, static_cast<int>(line->lastchar - line->cursor));
    el_wdeletestr(editor, static_cast<int>(line->lastchar - line->buffer));
    (void)el_insertstr(editor, text.c_str());
}

unsigned char LineEditor::history_older(EditLine* editor, wint_t /*key*/)
{
    return editor_of(editor).step_history(true, false);
}

unsigned char LineEditor::history_newer(EditLine* editor, wint_t /*key*/)
{
    return editor_of(editor).step_history(false, false);
}

unsigned char LineEditor::search_older(EditLine* editor, wint_t /*key*/)
{
    return editor_of(editor).step_history(true, true);
}

unsigned char LineEditor::search_newer(EditLine* editor, wint_t /*key*/)
{
    return editor_of(editor).step_history(false, true);
}

unsigned char LineEditor::on_interrupt_key(EditLine* editor, wint_t /*key*/)
{
    return editor_of(editor).drop_line_or_end();
}

unsigned char LineEditor::drop_line_or_end()
{
    if (grace_.within_grace())
        return CC_NORM; // the second press of the Ctrl-C that stopped the turn
    const LineInfo* line = el_line(editor_.get());
    if (line->buffer == line->lastchar)
        end_by_interrupt();
    history_step_ = 0;
    typed_before_history_.clear();
    replace_line("");
    return CC_REFRESH;
}

void LineEditor::end_by_interrupt()
{
    el_set(editor_.get(), EL_PREP_TERM, 0); // the terminal's own mode, as it was found
    try {
        terminal_.write("\n", 1); // the shell's prompt on a line of its own
    } catch (const WriteError&) {
        // Nobody to see the line end: the program ends all the same.
    }
    // As the system ends a program at Ctrl-C: the shell sees status 130.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    (void)sigaction(SIGINT, &fallback, nullptr);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    (void)pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    (void)raise(SIGINT);
    // cppcheck-suppress unreachableCode
    std::_Exit(128 + SIGINT); // not reached: the signal, unblocked, ends the program
}

void LineEditor::catch_interrupts()
{
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return;
    try {
        interrupts_ = std::make_unique<SigintFile>();
    } catch (const std::system_error&) {
        // Ctrl-C ends the program, as libedit has it.
    }
}

// Waits until the terminal has a byte for the next read, or SIGINT has
// come: true for SIGINT, taken. A resize or fg meanwhile redraws the line.
bool LineEditor::wait_for_key_or_interrupt()
{
    if (!interrupts_)
        return false;
    for (;;) {
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {interrupts_->descriptor(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno != EINTR)
                return false; // the read reports what is wrong
            redraw_after_signal();
            continue;
        }
        if (watched[0].revents != 0)
            return false;
        if (interrupts_->take())
            return true;
    }
}

History* LineEditor::history_of(Question question)
{
    auto& history = histories_[question];
    if (history == nullptr) {
        history.reset(history_init());
        if (history == nullptr)
            throw std::bad_alloc();
        HistEvent event;
        ::history(history.get(), &event, H_SETSIZE, history_size);
    }
    return history.get();
}

void LineEditor::remember()
{
    if (edited_.empty() || edited_.size() + rest_of_long_line_.size() > max_remembered)
        return; // an empty line, or a paste
    const std::string typed(edited_);
    HistEvent event;
    ::history(history_, &event, H_ENTER, typed.c_str());
}

// libedit's reading function, given bytes from next_byte: UTF-8 decoded,
// and bytes that are none dropped, as libedit's own does.
int LineEditor::next_character(wchar_t& character)
{
    const LineInfoW* line = el_wline(editor_.get());
    if (line->lastchar - line->buffer >= max_edited && line->cursor == line->lastchar)
        return take_rest_of_long_line(character);
    Utf8Decoder decoder;
    for (;;) {
        const int byte = next_byte();
        if (byte < 0)
            return byte == input_ended ? got_end : got_error;
        if (decoder.take(static_cast<char>(byte), character))
            return got_character;
    }
}

// Past max_edited characters the line's bytes go, up to its end, into
// rest_of_long_line_, echoed as the terminal would; libedit then gets the
// line end alone.
int LineEditor::take_rest_of_long_line(wchar_t& character)
{
    std::string echo;
    for (;;) {
        if (pending_next_ == pending_size_ && !echo.empty()) { // before waiting, the echo so far
            terminal_.write(echo.data(), echo.size());
            echo.clear();
        }
        const int byte = next_byte();
        if (byte < 0) {
            terminal_.write(echo.data(), echo.size());
            return byte == input_ended ? got_end : got_error;
        }
        if (byte == '\n' || byte == '\r') {
            terminal_.write(echo.data(), echo.size());
            character = L'\n';
            return got_character;
        }
        rest_of_long_line_ += static_cast<char>(byte);
        append_echo(echo, static_cast<char>(byte));
    }
}

// The next byte from the terminal, read in pieces: a pasted line arrives
// in few reads. EAGAIN is waited out, EINTR (a signal that libedit has
// handled) retried; an error or the end stays.
int LineEditor::next_byte()
{
    while (pending_next_ == pending_size_) {
        if (read_errno_ != 0)
            return read_failed;
        if (terminal_ended_)
            return input_ended;
        if (wait_for_key_or_interrupt())
            return ctrl_c;
        const long got = read_input_waiting(pending_.data(), pending_.size(), [this] { redraw_after_signal(); });
        if (got > 0) {
            pending_size_ = static_cast<std::size_t>(got);
            pending_next_ = 0;
        } else if (got == 0) {
            terminal_ended_ = true;
        } else {
            read_errno_ = errno;
        }
    }
    return static_cast<unsigned char>(pending_[pending_next_++]);
}

// After a resize, a terminal that rewraps its lines (tmux, say) leaves the
// cursor where libedit no longer expects it, and the line's end, and the
// message after it, would land on the digits typed; after fg, the shell has
// written below the line. So the terminal is put back in libedit's mode (a
// second Ctrl-Z in one line stops the program without libedit's handler),
// and the prompt and the line are drawn afresh: on their own row, cleared
// first, where they fit on one (no rewrap moved them, and a copy of the
// row at every signal would pile up); else below, what is under them
// cleared first.
void LineEditor::redraw_after_signal()
{
    EditLine* editor = editor_.get();
    el_set(editor, EL_PREP_TERM, 1);
    el_resize(editor);
    int columns = 0;
    el_get(editor, EL_GETTC, "co", &columns);
    const LineInfoW* line = el_wline(editor);
    const auto prompt_width = static_cast<std::ptrdiff_t>(std::count_if(
        prompt_.begin(), prompt_.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    const bool one_row = prompt_width + (line->lastchar - line->buffer) < columns;
    const char* clear = nullptr;
    el_get(editor, EL_GETTC, one_row ? "ce" : "cd", &clear);
    const std::string fresh = (one_row ? "\r" : "\r\n") + without_padding(clear == nullptr ? "" : clear);
    terminal_.write(fresh.data(), fresh.size());
    el_set(editor, EL_REFRESH);
}

int LineEditor::read_character(EditLine* editor, wchar_t* character)
{
    LineEditor& self = editor_of(editor);
    try {
        return self.next_character(*character);
    } catch (...) { // nothing may be thrown through libedit: next_line rethrows it
        self.failure_ = std::current_exception();
        return got_error;
    }
}

char* LineEditor::prompt_of(EditLine* editor)
{
    // libedit's interface takes a char*; it only reads the prompt.
    return const_cast<char*>(editor_of(editor).prompt_.c_str());
}
