/*
 * Starts a program with its standard streams on pipes or files, then lets a test feed it, read it,
 * limit it and collect how it ended. The constructor spawns the child and keeps the parent's pipe
 * ends; the reading methods gather standard output in one growing buffer, and output_ended_ tells
 * them all when there is no more. Calls that look at or limit the process need its pid, so they
 * must come before wait(), which reaps the child and forgets the pid. The destructor kills and
 * reaps a child that was not waited for. run_to_end shows the usual order: communicate, wait, then
 * the collected output and errors.
 */
#include "child_process.hpp"
#include "expected_output.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as "wait for ever". Fractions are cut off,
// so with under a millisecond left poll only looks and returns.
int remaining_ms(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Every signal at its default action and none blocked, as a shell starts a
// command; SIGPIPE stays ignored on request (this runner ignores it).
void set_signals(posix_spawnattr_t& attributes, bool sigpipe_ignored)
{
    sigset_t defaults;
    sigfillset(&defaults);
    // The actions of these two cannot be changed, so they stay out of the set.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    // An ignored signal stays ignored across exec, so leaving SIGPIPE out of the set is enough to
    // hand on this process's setting.
    if (sigpipe_ignored)
        sigdelset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the spawn would pass over both sets.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// The flag belongs to the open pipe end, not to the descriptor number, so setting it here before
// the spawn also holds for the child's duplicate.
void make_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes to a non-blocking pipe until it holds no more; returns how much went in.
std::size_t fill(int fd)
{
    // The descriptor must already be non-blocking, or the last write would wait for ever. A pipe
    // of 64 KiB takes 16 of these blocks, then the next write fails and ends the loop.
    const std::string block(4096, '#');
    std::size_t filled = 0;
    for (ssize_t put = 0; (put = ::write(fd, block.data(), block.size())) > 0;)
        filled += static_cast<std::size_t>(put);
    return filled;
}

// Ours with `extra` added, as execve takes them.
std::vector<char*> environment_with(const std::vector<std::string>& extra)
{
    // The entries point into our environment and into `extra`, so both must stay unchanged until
    // the spawn is done.
    std::vector<char*> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.push_back(*entry);
    std::transform(extra.begin(), extra.end(), std::back_inserter(entries),
                   [](const std::string& entry) { return const_cast<char*>(entry.c_str()); });
    entries.push_back(nullptr);
    return entries;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options)
{
    // A child that stops reading must fail a write, not kill the test.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR)
        throw std::runtime_error("cannot ignore SIGPIPE");
    int in[2];
    int out[2];
    int err[2];
    // Close-on-exec keeps the parent's ends out of the child. If it inherited the writing end of
    // its own input, it would never see that input end. The duplicates made for the standard
    // streams lose the flag and survive.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (options.input_nonblocking)
        make_nonblocking(in[0]);
    if (options.output_nonblocking)
        make_nonblocking(out[1]);
    if (options.error_full) {
        make_nonblocking(err[1]);
        // These bytes will stand ahead of the child's own in the error pipe, so their number is
        // kept.
        error_filling_ = fill(err[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.input_file.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.input_file.c_str(), O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    // Closing takes precedence over an output file. In both cases nobody but this process holds
    // out[1], so once it is closed below, reading finds the end at once.
    if (options.output_closed)
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    else if (!options.output_file.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output_file.c_str(), O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    set_signals(attributes, options.sigpipe_ignored);
    // One more than the arguments: the last entry stays null, which marks the end.
    std::vector<char*> args(argv.size() + 1, nullptr);
    std::transform(argv.begin(), argv.end(), args.begin(),
                   [](const std::string& a) { return const_cast<char*>(a.c_str()); });
    std::vector<char*> environment = environment_with(options.environment);
    // Returns the error number itself, so `failed` is tested and not errno.
    const int failed = posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child has its own copies. An out[1] kept open here would hide the end of the output, and
    // an in[0] kept open would let writes go on after the child stopped reading.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    to_child_ = in[1];
    from_child_ = out[0];
    errors_from_child_ = err[0];
    if (failed != 0)
        throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess()
{
    close_input();
    close_output();
    if (errors_from_child_ >= 0)
        close(errors_from_child_);
    // After wait() the pid is -1, and kill(-1) would signal every process we may signal; hence the
    // check. The waitpid leaves no zombie behind.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Writes may be partial, so it goes on until all is taken. It gives up silently on an error, such
// as a child that no longer reads.
void ChildProcess::write(std::string_view bytes) const
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(to_child_, bytes.data(), bytes.size());
        if (put <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

void ChildProcess::close_input()
{
    if (to_child_ >= 0)
        close(to_child_);
    to_child_ = -1;
}

void ChildProcess::close_output()
{
    if (from_child_ >= 0)
        close(from_child_);
    from_child_ = -1;
    output_ended_ = true;
}

// Blocks if nothing is there, so callers poll first. False means the end or an error, and both
// close the matter for good.
bool ChildProcess::read_available()
{
    char buffer[1 << 16];
    const ssize_t got = ::read(from_child_, buffer, sizeof buffer);
    if (got <= 0) {
        output_ended_ = true;
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Looks at the end of everything read so far, so a suffix already there succeeds without reading.
// It fails on timeout or when the output ends first.
bool ChildProcess::read_until(std::string_view suffix, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!ends_with(output_, suffix)) {
        pollfd p{from_child_, POLLIN, 0};
        if (output_ended_ || poll(&p, 1, remaining_ms(deadline)) <= 0 || !read_available())
            return false;
    }
    return true;
}

// Feeds and reads in one loop: writing all the input first could lock up, with the child stuck on
// a full output pipe and us on a full input pipe. True means that the output ended, not yet that
// the process has.
bool ChildProcess::communicate(std::string_view input, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // POLLOUT promises room for some bytes only; a blocking write of a larger rest would stall the
    // loop.
    fcntl(to_child_, F_SETFL, O_NONBLOCK);
    while (!output_ended_) {
        pollfd p[2] = {{from_child_, POLLIN, 0}, {to_child_, POLLOUT, 0}};
        const nfds_t count = to_child_ >= 0 ? 2 : 1;
        if (poll(p, count, remaining_ms(deadline)) <= 0)
            return false;
        // A closed pipe may report POLLHUP alone; the read then returns 0 and sets output_ended_.
        if ((p[0].revents & (POLLIN | POLLHUP)) != 0)
            read_available();
        if (count == 2 && (p[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t put = input.empty() ? 0 : ::write(to_child_, input.data(), input.size());
            if (put > 0)
                input.remove_prefix(static_cast<std::size_t>(put));
            if (input.empty() || (put < 0 && errno != EAGAIN && errno != EINTR))
                close_input(); // all written, or the child stopped reading
        }
    }
    return true;
}

// Works only while the child runs: a process that has exited has no such field in its status, and
// the result is -1.
long ChildProcess::peak_memory_kib() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string field; status >> field;) {
        long kib = 0;
        if (field == "VmHWM:" && status >> kib)
            return kib;
    }
    return -1;
}

bool ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the child to be reaped, so wait() still gets its status. With WNOHANG the
        // call also succeeds when nothing has ended, leaving si_pid 0, hence the comparison.
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
            return true;
        if (Clock::now() >= deadline)
            return false;
        poll(nullptr, 0, 10);
    }
}

int ChildProcess::wait()
{
    int status = 0;
    const pid_t done = waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by SIGKILL gives signal_ 9 and the result -1; one that exits with 2 gives
    // signal_ 0 and the result 2.
    signal_ = done > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string& ChildProcess::error_output()
{
    // Bounded: a process the child left behind may hold the pipe open.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    while (errors_from_child_ >= 0) {
        pollfd p{errors_from_child_, POLLIN, 0};
        // Timeout, end and error all come out as 0 or less and close the pipe, so a later call
        // returns the same text without waiting.
        const ssize_t got =
            poll(&p, 1, remaining_ms(deadline)) > 0 ? ::read(errors_from_child_, buffer, sizeof buffer) : 0;
        if (got <= 0) {
            close(errors_from_child_);
            errors_from_child_ = -1;
        } else {
            error_output_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return error_output_;
}

bool ChildProcess::limit_address_space(long extra_kib) const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string field; status >> field;) {
        long kib = 0;
        if (field == "VmSize:" && status >> kib) {
            // The limit is today's size plus the allowance: 10000 KiB mapped and 5000 extra give
            // 15360000 bytes. What is mapped stays, and only growth past that fails.
            const auto bytes = static_cast<rlim_t>(kib + extra_kib) * 1024;
            const rlimit limit{bytes, bytes};
            return prlimit(pid_, RLIMIT_AS, &limit, nullptr) == 0;
        }
    }
    return false;
}

// Takes the lowest CPUs that this process may use, not simply 0 onwards: allowed 2, 3 and 6, a
// count of 2 gives 2 and 3. The setting reaches the child's main thread and the threads it starts
// afterwards, so call this before it starts any.
bool ChildProcess::limit_cpus(unsigned count) const
{
    cpu_set_t ours;
    if (sched_getaffinity(0, sizeof ours, &ours) != 0 || static_cast<unsigned>(CPU_COUNT(&ours)) < count)
        return false;
    cpu_set_t first;
    CPU_ZERO(&first);
    unsigned taken = 0;
    for (std::size_t cpu = 0; cpu < std::size_t{CPU_SETSIZE} && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &ours)) {
            CPU_SET(cpu, &first);
            ++taken;
        }
    }
    return sched_setaffinity(pid_, sizeof first, &first) == 0;
}

FinishedRun run_to_end(const std::vector<std::string>& argv, std::string_view input, std::chrono::milliseconds timeout)
{
    const char* runner = std::getenv("FACTORIAL_RUNNER");
    const bool under_runner = runner != nullptr && *runner != '\0';
    constexpr unsigned most_retries = 2;
    // Outlives the attempts, so that runner_retries adds up.
    FinishedRun run;
    for (;;) {
        ChildProcess child(argv);
        run.ended = child.communicate(input, timeout);
        // On timeout only `ended` is news; leaving the scope kills the child.
        if (!run.ended)
            return run;
        run.status = child.wait();
        run.output = child.output();
        run.error_output = child.error_output();
        // A failure without a word on either stream is put down to the runner, and tried again up
        // to twice. Without a runner the same result is returned as the program's own.
        const bool never_started = run.status != 0 && run.output.empty() && run.error_output.empty();
        if (!under_runner || !never_started || run.runner_retries == most_retries)
            return run;
        ++run.runner_retries;
    }
}

std::vector<std::string> factorial_command()
{
    // Two variables, not one command line to split: a path may hold spaces.
    std::vector<std::string> command;
    const char* runner = std::getenv("FACTORIAL_RUNNER");
    // The runner becomes the command and the program its first argument. An empty variable counts
    // as unset, here and below.
    if (runner != nullptr && *runner != '\0')
        command.emplace_back(runner);
    const char* program = std::getenv("FACTORIAL_PROGRAM");
    command.emplace_back(program != nullptr && *program != '\0' ? program : FACTORIAL_BINARY);
    return command;
}
