#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// How the child's standard streams and signals are set up; the defaults are
// what a shell gives a command in a pipeline.
struct ChildOptions {
    bool input_nonblocking = false;       // O_NONBLOCK on the child's end of the input pipe
    bool output_nonblocking = false;      // the same on its end of the output pipe
    bool sigpipe_ignored = false;         // as after `trap '' PIPE` in the calling shell
    bool output_closed = false;           // standard output not open at all
    std::string output_file;              // standard output on this file instead of a pipe
    std::string input_file;               // standard input on this file (or folder) instead of a pipe
    bool error_full = false;              // standard error non-blocking, its pipe already full
    std::vector<std::string> environment; // NAME=value entries added to ours
};

// A program started with its standard input, output and error on pipes of ours.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
    ~ChildProcess(); // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write(std::string_view bytes) const;
    void close_input();
    void close_output(); // our end of the output pipe: the reader goes away
    // Reads until the output so far ends with `suffix`; false on timeout or end of output.
    bool read_until(std::string_view suffix, std::chrono::milliseconds timeout);
    // Writes `input`, closes standard input and reads until the output ends,
    // all at once so that neither side blocks the other.
    bool communicate(std::string_view input, std::chrono::milliseconds timeout);
    // Waits up to `timeout` for the child to end; false if it is still running.
    [[nodiscard]] bool wait_for_exit(std::chrono::milliseconds timeout) const;
    int wait();                                          // the exit status, or -1 when the child did not exit normally
    [[nodiscard]] int signal() const { return signal_; } // the signal that ended it, or 0
    // The most memory the running child has held so far (its peak resident
    // set since it started the program), in KiB; -1 if unknown.
    [[nodiscard]] long peak_memory_kib() const;
    // Limits the running child's address space to what it has mapped now
    // plus `extra_kib`; false if that could not be set.
    [[nodiscard]] bool limit_address_space(long extra_kib) const;
    // Lets the running child, and the threads it starts from now on, run on
    // the first `count` of our CPUs; false if we have fewer.
    [[nodiscard]] bool limit_cpus(unsigned count) const;

    [[nodiscard]] const std::string& output() const { return output_; }
    // What the child wrote on standard error; complete once it has ended.
    // With error_full, it follows the filling: that many '#' bytes.
    const std::string& error_output();
    [[nodiscard]] std::size_t error_filling() const { return error_filling_; }

private:
    bool read_available();

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    int errors_from_child_ = -1;
    bool output_ended_ = false;
    int signal_ = 0;
    std::string output_;
    std::string error_output_;
    std::size_t error_filling_ = 0;
};

// One whole run of a command: what it wrote and how it ended.
struct FinishedRun {
    bool ended = false; // false: the output did not end within the time limit
    int status = -1;    // as ChildProcess::wait() gives it
    std::string output;
    std::string error_output;
    unsigned runner_retries = 0; // starts the runner failed, before the run that counted
};

// Runs `argv` with `input` to its end. Under a runner (FACTORIAL_RUNNER), a
// run that fails having written nothing at all, on either stream, never
// reached the program, which writes its title first: wine does that, rarely,
// on a loaded host. Such a start is tried again, twice at most, and counted.
FinishedRun run_to_end(const std::vector<std::string>& argv, std::string_view input, std::chrono::milliseconds timeout);

// The command that starts the program under test: FACTORIAL_PROGRAM (else
// the binary built here), run by FACTORIAL_RUNNER (wine, say) if that is set.
std::vector<std::string> factorial_command();
