#pragma once

#include <cstddef>
#include <map>
#include <string>

#include <histedit.h>

#include "stream.hpp"

// The user's lines at a terminal, read through libedit: the line can be
// edited, and earlier lines come back with Up and Down, one history per
// prompt. The dialogue still sees bytes, each line as typed with its line
// end, and writes as before: the unfinished last line of its output (the
// prompt) is held back and handed to libedit, which shows it and redraws it
// as the line is edited. No history is written anywhere.
class LineEditor final : public Source, public Sink {
public:
    explicit LineEditor(Sink& terminal);
    ~LineEditor() override;
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    std::size_t read(char* buffer, std::size_t capacity) override;
    void write(const char* bytes, std::size_t size) override;

private:
    bool next_line();
    History* history_for(const std::string& prompt);
    static char* prompt_of(EditLine* editor);

    Sink& terminal_;
    EditLine* editor_;
    std::string prompt_;
    std::string line_;
    std::size_t served_ = 0;
    std::map<std::string, History*> histories_;
};
