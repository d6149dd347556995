#include "line_editor.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// A prompt is a short unfinished line; a longer one (never written by the
// dialogue) goes out at once rather than wait in memory.
constexpr std::size_t max_prompt = 4096;

// Lines each history keeps, the oldest dropped first.
constexpr int history_size = 500;

// Ctrl-D as in the terminal's own line mode: on an empty line it ends the
// input with nothing shown (libedit's own would show "^D"); elsewhere it
// deletes the character under the cursor.
unsigned char end_or_delete(EditLine* editor, wint_t /*key*/)
{
    const LineInfo* line = el_line(editor);
    if (line->buffer == line->lastchar)
        return CC_EOF;
    if (line->cursor == line->lastchar)
        return CC_ERROR;
    el_cursor(editor, 1);
    el_deletestr(editor, 1);
    return CC_REFRESH;
}

} // namespace

LineEditor::LineEditor(Sink& terminal) : terminal_(terminal), editor_(el_init("factorial", stdin, stdout, stderr))
{
    if (editor_ == nullptr)
        throw std::bad_alloc();
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_PROMPT, &LineEditor::prompt_of);
    el_set(editor_, EL_EDITOR, "emacs");
    // Wide strings: libedit keeps these as they are given, where it would
    // keep (and never free) a wide copy of narrow ones.
    el_wset(editor_, EL_ADDFN, L"factorial-end-or-delete", L"end the input, or delete a character", &end_or_delete);
    el_wset(editor_, EL_BIND, L"^D", L"factorial-end-or-delete", nullptr);
    // libedit's handlers put the terminal back before Ctrl-C, SIGTERM or
    // SIGHUP end the program, and redraw the line after Ctrl-Z and fg.
    el_set(editor_, EL_SIGNAL, 1);
    el_set(editor_, EL_SAFEREAD, 1);
    el_source(editor_, nullptr); // the user's own ~/.editrc, if any: vi keys and the like
}

LineEditor::~LineEditor()
{
    try {
        terminal_.write(prompt_.data(), prompt_.size());
    } catch (const WriteError&) {
        // The dialogue's own writes have reported a failing terminal already.
    }
    el_end(editor_);
    for (auto& entry : histories_)
        history_end(entry.second);
}

void LineEditor::write(const char* bytes, std::size_t size)
{
    const char* end = bytes + size;
    const char* last_line_end =
        std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(bytes), '\n').base();
    if (last_line_end != bytes) { // a line ends here: what was held goes first
        terminal_.write(prompt_.data(), prompt_.size());
        prompt_.clear();
        terminal_.write(bytes, static_cast<std::size_t>(last_line_end - bytes));
    }
    prompt_.append(last_line_end, end);
    if (prompt_.size() > max_prompt) {
        terminal_.write(prompt_.data(), prompt_.size());
        prompt_.clear();
    }
}

std::size_t LineEditor::read(char* buffer, std::size_t capacity)
{
    if (served_ == line_.size() && !next_line())
        return 0;
    const std::size_t size = std::min(capacity, line_.size() - served_);
    std::memcpy(buffer, line_.data() + served_, size);
    served_ += size;
    return size;
}

// libedit's line, with its line end, or false at the end of the input (Ctrl-D
// on an empty line, or a read error).
bool LineEditor::next_line()
{
    History* history = history_for(prompt_);
    el_set(editor_, EL_HIST, ::history, history);
    int count = 0;
    const char* line = el_gets(editor_, &count);
    prompt_.clear(); // libedit has shown it
    if (line == nullptr || count <= 0)
        return false;
    line_.assign(line, static_cast<std::size_t>(count));
    served_ = 0;
    std::string typed = line_;
    if (typed.back() == '\n')
        typed.pop_back();
    if (!typed.empty()) { // an empty line goes into no history
        HistEvent event;
        ::history(history, &event, H_ENTER, typed.c_str());
    }
    return true;
}

History* LineEditor::history_for(const std::string& prompt)
{
    History*& history = histories_[prompt];
    if (history == nullptr) {
        history = history_init();
        if (history == nullptr)
            throw std::bad_alloc();
        HistEvent event;
        ::history(history, &event, H_SETSIZE, history_size);
    }
    return history;
}

char* LineEditor::prompt_of(EditLine* editor)
{
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    // libedit's interface takes a char*; it only reads the prompt.
    return const_cast<char*>(static_cast<LineEditor*>(self)->prompt_.c_str());
}
