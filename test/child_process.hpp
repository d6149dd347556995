#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// A program started with its standard input and output on pipes of ours.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess(); // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write(std::string_view bytes) const;
    void close_input();
    // Reads until the output so far ends with `suffix`; false on timeout or end of output.
    bool read_until(std::string_view suffix, std::chrono::milliseconds timeout);
    // Writes `input`, closes standard input and reads until the output ends,
    // all at once so that neither side blocks the other.
    bool communicate(std::string_view input, std::chrono::milliseconds timeout);
    int wait(); // the exit status, or -1 when the child did not exit normally
    // The most memory the running child has held so far (its peak resident
    // set since it started the program), in KiB; -1 if unknown.
    long peak_memory_kib() const;

    const std::string& output() const { return output_; }

private:
    bool read_available();

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    bool output_ended_ = false;
    std::string output_;
};

// The command that starts the program under test: FACTORIAL_COMMAND
// (words separated by spaces) if set, else the binary built here.
std::vector<std::string> factorial_command();
