#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <histedit.h>

#include "interrupt_grace.hpp"
#include "sigint_file_linux.hpp"
#include "stream.hpp"

// The user's lines at a terminal, read through libedit: the line can be
// edited, and earlier lines come back with Up and Down, one history for
// each question. The dialogue still sees bytes, each line
// as typed with its line end, and writes as before: the unfinished last
// line of its output (the prompt) is held back and handed to libedit, which
// shows it and redraws it as the line is edited. No history is written
// anywhere. Throws ReadError when the terminal cannot be read.
//
// Ctrl-C at a prompt (SIGINT, taken from a signalfd while this lives, with
// SIGINT blocked) drops the line typed, if any, and shows the prompt afresh;
// on an empty line it ends the program by SIGINT, on a new line and with
// the terminal put back; within `grace` of a Ctrl-C that stopped a turn it
// does nothing. Where SIGINT was ignored when this was made, it stays so.
class LineEditor final : public Source, public Sink {
public:
    LineEditor(Sink& terminal, const InterruptGrace& grace);
    ~LineEditor() override;
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    std::size_t read(char* buffer, std::size_t capacity, Question question) override;
    void write(const char* bytes, std::size_t size) override;

private:
    struct EditLineEnd {
        void operator()(EditLine* editor) const { el_end(editor); }
    };
    struct HistoryEnd {
        void operator()(History* history) const { history_end(history); }
    };

    bool next_line(Question question);
    // Up and Down (and Ctrl-R and Ctrl-S, among the lines that begin with
    // what was typed): libedit's own keep the line typed before Up from an
    // earlier line, and Down with nothing newer brought that back.
    unsigned char step_history(bool older, bool by_prefix);
    void replace_line(const std::string& text);
    static unsigned char history_older(EditLine* editor, wint_t key);
    static unsigned char history_newer(EditLine* editor, wint_t key);
    static unsigned char search_older(EditLine* editor, wint_t key);
    static unsigned char search_newer(EditLine* editor, wint_t key);
    static unsigned char on_interrupt_key(EditLine* editor, wint_t key);
    unsigned char drop_line_or_end();
    [[noreturn]] void end_by_interrupt();
    void catch_interrupts();
    bool wait_for_key_or_interrupt();
    History* history_of(Question question);
    void remember();
    int next_character(wchar_t& character);
    int take_rest_of_long_line(wchar_t& character);
    int next_byte();
    void redraw_after_signal();
    static int read_character(EditLine* editor, wchar_t* character);
    static char* prompt_of(EditLine* editor);

    Sink& terminal_;
    const InterruptGrace& grace_;
    // SIGINT as a file, while it is caught.
    std::unique_ptr<SigintFile> interrupts_;
    // One history per question, made when it is first asked; the editor
    // that uses them goes first.
    std::map<Question, std::unique_ptr<History, HistoryEnd>> histories_;
    std::unique_ptr<EditLine, EditLineEnd> editor_;
    // The history of this line's question; how many lines back the line
    // shows (0: the line being typed), and that line as it was.
    History* history_ = nullptr;
    int history_step_ = 0;
    std::string typed_before_history_;
    std::string shown_from_history_; // the line as the last step put it, to tell an edit since
    std::string prompt_;
    // The line being served: libedit's part, then what came past its end.
    std::string_view edited_;
    std::string rest_of_long_line_;
    std::size_t line_size_ = 0; // with its line end; 0 before the first line
    std::size_t served_ = 0;
    // Bytes read from the terminal and not yet handed to libedit.
    std::array<char, 4096> pending_{};
    std::size_t pending_size_ = 0;
    std::size_t pending_next_ = 0;
    int read_errno_ = 0;
    bool terminal_ended_ = false;
    bool ended_ = false;
    // An exception from inside libedit's call of ours, rethrown once it has returned.
    std::exception_ptr failure_;
    struct sigaction previous_on_resize_ {};
    struct sigaction previous_on_continue_ {};
};
