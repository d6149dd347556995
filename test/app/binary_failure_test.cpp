// The built program when its surroundings fail it: output that cannot be
// written, non-blocking streams, too little memory. Real processes, real pipes.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>

#include "child_process.hpp"
#include "cpus.hpp"
#include "factorial.hpp"
#include "factorial_digits.hpp"
#include "fast_multiply.hpp"
#include "line_ends.hpp"
#include "sanitizers.hpp"
#include "transcripts.hpp"

namespace {

using namespace std::chrono_literals;

using expected::farewell;
using expected::prompt;
using expected::question;
using expected::title;

const std::string write_error = "factorial: no se pudo escribir la salida: ";

void pause_for(std::chrono::milliseconds time) { poll(nullptr, 0, static_cast<int>(time.count())); }

ChildOptions output_on(const char* file)
{
    ChildOptions options;
    options.output_file = file;
    return options;
}

ChildOptions output_closed()
{
    ChildOptions options;
    options.output_closed = true;
    return options;
}

std::string error_output_as_lf(ChildProcess& child)
{
    std::string lf;
    EXPECT_TRUE(as_lf(child.error_output(), lf));
    return lf;
}

// Output that goes nowhere ends the program at once with status 1 and the
// system's reason on standard error; so does the answer to --help.
TEST(BinaryWriteFailure, FullOrClosedOutputEndsWithStatusOneAndTheReason)
{
    const struct {
        const char* name;
        ChildOptions options;
        const char* reason;
        const char* argument; // none if null
    } cases[] = {
        {"full disk", output_on("/dev/full"), "No space left on device", nullptr},
        {"no standard output", output_closed(), "Bad file descriptor", nullptr},
        {"--help on a full disk", output_on("/dev/full"), "No space left on device", "--help"},
    };
    for (const auto& c : cases) {
        auto command = factorial_command();
        if (c.argument != nullptr)
            command.emplace_back(c.argument);
        ChildProcess child(command, c.options);
        ASSERT_TRUE(child.communicate("5\ns\n6\nn\n", 30s)) << c.name;
        EXPECT_EQ(child.wait(), 1) << c.name;
        EXPECT_EQ(error_output_as_lf(child), write_error + c.reason + "\n") << c.name;
    }
}

// Input that cannot be read is no end of input: no farewell, status 1 and
// the system's reason, after every result computed before it.
TEST(BinaryReadFailure, AFolderAsInputEndsWithStatusOneAndTheReason)
{
    ChildOptions options;
    options.input_file = "/";
    ChildProcess child(factorial_command(), options);
    ASSERT_TRUE(child.communicate("", 30s));
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.output(), title + prompt);
    EXPECT_EQ(child.error_output(), "factorial: no se pudo leer la entrada: Is a directory\n");
}

TEST(BinaryReadFailure, AReadThatFailsInMidDialogueKeepsTheResultsBeforeIt)
{
    ChildOptions options;
    options.environment = {std::string("LD_PRELOAD=") + FACTORIAL_FAILING_READ_SHIM, "FAIL_READ_AT=3"};
    ChildProcess child(factorial_command(), options);
    child.write("5\n");
    ASSERT_TRUE(child.read_until(title + prompt + expected::result("5", "120") + question, 30s));
    child.write("s\n");
    ASSERT_TRUE(child.read_until(title + prompt + expected::result("5", "120") + question + prompt, 30s));
    child.write("6\nn\n");
    ASSERT_TRUE(child.wait_for_exit(30s));
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.output(), title + prompt + expected::result("5", "120") + question + prompt);
    EXPECT_EQ(child.error_output(), "factorial: no se pudo leer la entrada: Input/output error\n");
}

// Where no thread can be started, as under a limit on processes, a large
// turn still ends with every digit, on the thread it has: the pool goes on
// with fewer threads, and the transform without its own (whose start would
// otherwise wait for them for ever).
TEST(BinaryThreads, NoThreadStartsAndALargeTurnStillEndsExact)
{
    ChildOptions options;
    options.environment = {std::string("LD_PRELOAD=") + FACTORIAL_FAILING_THREAD_SHIM};
    ChildProcess child(factorial_command(), options);
    ASSERT_TRUE(child.communicate("200000\nn\n", 120s)) << "no end of output within the time limit";
    EXPECT_EQ(child.wait(), 0) << child.error_output();
    EXPECT_NE(child.output().find(expected::result("200000", factorial_digits(200000, 0)) + "\n"), std::string::npos);
}

// A consistency check that fails ends the program like any other failure:
// the results before it are written, then one line names the fault, and the
// status is 1, not an abort. GMP gets one result wrong, in the product's
// first run of factors, or, where the product is converted (on a CPU
// without the transform), in the conversion's digits; each is checked
// against something formed apart from it. The checks are on the threaded
// path, which needs two CPUs.
TEST(BinaryInternalError, AWrongResultEndsWithStatusOneAndTheReason)
{
    if (available_cpus() < 2)
        GTEST_SKIP() << "one CPU: the threaded path and its checks are not taken";
    struct Case {
        const char* wrong_at;
        const char* reason;
    };
    std::vector<Case> cases = {{"product", "el producto no coincide con n!"}};
    if (fastest_multiplier() != Multiplier::transform)
        cases.push_back({"digits", "las cifras no coinciden con el n\xC3\xBAmero"});
    const std::string before = title + prompt + expected::result("5", "120") + question + prompt;
    for (const auto& c : cases) {
        ChildOptions options;
        options.environment = {std::string("LD_PRELOAD=") + FACTORIAL_WRONG_ARITHMETIC_SHIM,
                               std::string("WRONG_AT=") + c.wrong_at};
        ChildProcess child(factorial_command(), options);
        ASSERT_TRUE(child.communicate("5\ns\n200000\ns\n7\nn\n", 60s)) << c.wrong_at;
        EXPECT_EQ(child.wait(), 1) << c.wrong_at;
        EXPECT_EQ(child.signal(), 0) << c.wrong_at;
        EXPECT_EQ(child.output(), before) << c.wrong_at;
        std::string line = "factorial: error interno: ";
        line += c.reason;
        line += '\n';
        EXPECT_EQ(child.error_output(), line) << c.wrong_at;
    }
}

// One digit wrong in the first coefficients that a product in base 10^19
// puts together, from a build of the program whose link puts
// app/spoiled_decimal_shim.cpp in front of that step: the check of the
// digits against n!'s residue catches it, on any number of CPUs.
TEST(BinaryInternalError, ASpoiledDecimalProductEndsWithStatusOne)
{
    if (fastest_multiplier() != Multiplier::transform)
        GTEST_SKIP() << "this CPU does not run the transform, and no product is formed in base 10^19";
    const std::string before = title + prompt + expected::result("5", "120") + question + prompt;
    ChildProcess child({FACTORIAL_SPOILED_DECIMAL_BINARY});
    ASSERT_TRUE(child.communicate("5\ns\n200000\ns\n7\nn\n", 60s));
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.signal(), 0);
    EXPECT_EQ(child.output(), before);
    EXPECT_EQ(child.error_output(), "factorial: error interno: el producto no coincide con n!\n");
}

// The reader goes away while the program waits at the question; the next
// write fails and nothing more is computed (two turns of 1000000! follow).
ChildProcess& lose_reader_at_question(ChildProcess& child)
{
    child.write("5\n");
    EXPECT_TRUE(child.read_until(written(title + prompt + expected::result("5", "120") + question), 30s));
    child.close_output();
    child.write("s\n1000000\ns\n1000000\nn\n");
    return child;
}

TEST(BinaryWriteFailure, ReaderGoneWithSigpipeIgnoredEndsWithStatusOne)
{
    ChildOptions options;
    options.sigpipe_ignored = true;
    ChildProcess child(factorial_command(), options);
    const auto start = std::chrono::steady_clock::now();
    lose_reader_at_question(child);
    ASSERT_TRUE(child.wait_for_exit(60s)) << "still running after its reader has gone";
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(error_output_as_lf(child), write_error + "Broken pipe\n");
    std::cout << "ended " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms after the reader went\n";
}

TEST(BinaryReaderGone, SigpipeAtItsDefaultEndsTheProgram)
{
    ChildProcess child(factorial_command());
    lose_reader_at_question(child);
    ASSERT_TRUE(child.wait_for_exit(60s)) << "still running after its reader has gone";
    EXPECT_EQ(child.wait(), -1);
    EXPECT_EQ(child.signal(), SIGPIPE);
    EXPECT_EQ(child.error_output(), "");
}

// Another program left the shared descriptor non-blocking: "not yet" is not
// the end of the input, nor a reason to drop output.
TEST(BinaryNonBlocking, InputThatArrivesLateIsStillRead)
{
    ChildOptions options;
    options.input_nonblocking = true;
    ChildProcess child(factorial_command(), options);
    ASSERT_TRUE(child.read_until(title + prompt, 30s));
    pause_for(300ms); // the program finds its input empty
    ASSERT_TRUE(child.communicate("5\nn\n", 30s));
    EXPECT_EQ(child.wait(), 0);
    EXPECT_TRUE(
        matches_transcript(child.output(), title + prompt + expected::result("5", "120") + question + farewell));
}

TEST(BinaryNonBlocking, OutputToASlowReaderArrivesWhole)
{
    ChildOptions options;
    options.output_nonblocking = true;
    ChildProcess child(factorial_command(), options);
    // 1.5 million digits overfill the pipe even after the program has
    // enlarged it to 1 MiB, long before this reader starts.
    child.write("300000\nn\n");
    pause_for(1500ms);
    ASSERT_TRUE(child.communicate("", 60s));
    EXPECT_EQ(child.wait(), 0);
    EXPECT_TRUE(matches_transcript(
        child.output(), title + prompt + expected::result("300000", factorial_digits(300000)) + question + farewell));
}

// The line that explains a failure must arrive even when standard error is
// non-blocking and its pipe full: it waits there, as output does.
TEST(BinaryNonBlocking, TheErrorLineWaitsForAFullStandardError)
{
    ChildOptions options = output_on("/dev/full");
    options.error_full = true;
    ChildProcess child(factorial_command(), options);
    ASSERT_TRUE(child.communicate("5\nn\n", 30s));
    ASSERT_GT(child.error_filling(), 0U);
    // Time to find the pipe full, and to give up on it if it does; then drain it.
    (void)child.wait_for_exit(1s);
    const std::string& errors = child.error_output();
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(errors.find_first_not_of('#'), child.error_filling()) << "the filling is not all there";
    EXPECT_EQ(errors.substr(std::min(child.error_filling(), errors.size())), write_error + "No space left on device\n");
}

// Too little memory for 1000000!: the results before it are written, then
// one line says why the program stops. No abort, no core dump. On one CPU
// GMP alone runs out; on two, the threads start (their stacks fit, the
// digits never do), and whichever runs out first ends the program. The
// test sets the CPUs: how far a limit reaches depends on how many threads
// a turn takes.
TEST(BinaryMemory, RunningOutEndsCleanlyAfterTheEarlierResults)
{
    if (address_sanitizer_on)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    const std::string before_the_large_one = title + prompt + expected::result("5", "120") + question + prompt +
                                             expected::result("6", "720") + question + prompt;
    const struct {
        unsigned cpus;
        long spare_mib;
    } cases[] = {{1, 8}, {2, 16}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.cpus) + " CPUs, " + std::to_string(c.spare_mib) + " MiB";
        ChildProcess child(factorial_command());
        ASSERT_TRUE(child.read_until(title + prompt, 30s)); // started, so its own mappings are in place
        if (!child.limit_cpus(c.cpus)) {
            std::cout << "skipped " << name << ": this machine has fewer CPUs\n";
            continue;
        }
        ASSERT_TRUE(child.limit_address_space(c.spare_mib * 1024)) << name;
        ASSERT_TRUE(child.communicate("5\ns\n6\ns\n1000000\ns\n7\nn\n", 60s)) << name;
        EXPECT_EQ(child.wait(), 1) << name;
        EXPECT_EQ(child.signal(), 0) << name;
        EXPECT_EQ(child.output(), before_the_large_one) << name;
        EXPECT_EQ(child.error_output(), expected::out_of_memory) << name;
    }
}

// The program under `limit` (a ulimit option, "-s" say) of `kib`.
ChildProcess under_ulimit(const std::string& option, std::size_t kib)
{
    std::vector<std::string> command = {"/bin/sh", "-c",
                                        "ulimit " + option + " " + std::to_string(kib) + " && exec \"$@\"", "sh"};
    const std::vector<std::string> program = factorial_command();
    command.insert(command.end(), program.begin(), program.end());
    return ChildProcess(command);
}

// The figure in a start-up refusal's line for `option`; 0 if the line is not one.
std::size_t needed_kib(const std::string& error_output, const std::string& option)
{
    const std::regex line("factorial: (pila|memoria) insuficiente: hacen falta al menos ([0-9]+) KiB \\(ulimit " +
                          option + "\\)\n");
    std::smatch match;
    return std::regex_match(error_output, match, line) ? std::stoul(match[2]) : 0;
}

// An address-space limit that one thread's turn fits in and several
// threads' do not (their peaks, and each started thread's stack): the turn
// takes fewer threads and is exact, where it used to run out on all of them.
// 2000000! takes several threads within it: where the trial's threads made
// heaps of their own before the heap was tuned, their reserves left the
// turn too little, on 4 and 8 CPUs.
TEST(BinaryMemory, AnAddressSpaceLimitTakesFewerThreadsNotARefusal)
{
    if (address_sanitizer_on)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    const struct {
        unsigned long n;
        unsigned cpus;
    } cases[] = {{5000000, 6}, {2000000, 4}, {2000000, 8}};
    const std::string before = title + prompt + expected::result("5", "120") + question + prompt;
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.n) + "! on up to " + std::to_string(c.cpus) + " CPUs";
        std::string whole = before;
        whole += expected::result(std::to_string(c.n), factorial_digits(c.n));
        whole += question;
        whole += farewell;
        ChildProcess child = under_ulimit("-v", 400000);
        ASSERT_TRUE(child.read_until(title + prompt, 30s)) << name;
        if (!child.limit_cpus(std::min(c.cpus, available_cpus())))
            FAIL() << "the CPUs could not be set";
        ASSERT_TRUE(child.communicate("5\ns\n" + std::to_string(c.n) + "\nn\n", 300s)) << name;
        EXPECT_EQ(child.signal(), 0) << name;
        EXPECT_EQ(child.wait(), 0) << name << ": " << child.error_output();
        EXPECT_TRUE(matches_transcript(child.output(), whole)) << name;
    }
}

// A small stack limit (ulimit -s): where it leaves room for GMP's
// temporaries the turns are exact, on one CPU and on several; where it does
// not, one line says so before anything else, never a SIGSEGV.
TEST(BinaryStack, ASmallStackLimitGivesExactTurnsOrOneLine)
{
    const std::string whole = title + prompt + expected::result("5", "120") + question + prompt +
                              expected::result("1000000", factorial_digits(1000000)) + question + farewell;
    const struct {
        int limit_kib;
        bool runs;
    } cases[] = {{1024, true}, {512, true}, {256, false}};
    for (const auto& c : cases) {
        for (const unsigned cpus : {1U, 8U}) {
            const std::string name = "ulimit -s " + std::to_string(c.limit_kib) + ", " + std::to_string(cpus) + " CPUs";
            std::vector<std::string> command = {"/bin/sh", "-c",
                                                "ulimit -s " + std::to_string(c.limit_kib) + " && exec \"$@\"", "sh"};
            const std::vector<std::string> program = factorial_command();
            command.insert(command.end(), program.begin(), program.end());
            ChildProcess child(command);
            if (c.runs) {
                ASSERT_TRUE(child.read_until(title + prompt, 30s)) << name;
                if (!child.limit_cpus(std::min(cpus, available_cpus())))
                    FAIL() << name << ": the CPUs could not be set";
            }
            ASSERT_TRUE(child.communicate("5\ns\n1000000\nn\n", 120s)) << name;
            EXPECT_EQ(child.signal(), 0) << name;
            if (c.runs) {
                EXPECT_EQ(child.wait(), 0) << name;
                EXPECT_TRUE(matches_transcript(child.output(), whole)) << name;
                EXPECT_EQ(child.error_output(), "") << name;
            } else {
                EXPECT_EQ(child.wait(), 1) << name;
                EXPECT_EQ(child.output(), "") << name;
                const std::regex line(
                    "factorial: pila insuficiente: hacen falta al menos [0-9]+ KiB \\(ulimit -s\\)\n");
                EXPECT_TRUE(std::regex_match(child.error_output(), line)) << name << ": " << child.error_output();
            }
        }
    }
}

// A stack or address-space limit too small to start in is refused with a
// figure, and that figure is one that starts: every time, whatever the
// kernel's placement of the stack in each run. Under an address space so
// small that the program barely loads, never a signal.
TEST(BinaryStack, TheLimitARefusalNamesIsOneThatStarts)
{
    const std::string exact = title + prompt + expected::result("5", "120") + question + farewell;
    const struct {
        const char* option;
        std::size_t refused_kib;
    } cases[] = {{"-s", 256}, {"-v", 8704}}; // -v: a debug build needs some 8.3 MiB to load
    for (const auto& c : cases) {
        const std::string name = std::string("ulimit ") + c.option;
        if (address_sanitizer_on && c.option == std::string("-v")) {
            std::cout << "skipped " << name << ": AddressSanitizer reserves more address space than that\n";
            continue;
        }
        ChildProcess refused = under_ulimit(c.option, c.refused_kib);
        ASSERT_TRUE(refused.communicate("5\nn\n", 30s)) << name;
        EXPECT_EQ(refused.wait(), 1) << name;
        EXPECT_EQ(refused.signal(), 0) << name;
        EXPECT_EQ(refused.output(), "") << name;
        const std::size_t needed = needed_kib(refused.error_output(), c.option);
        ASSERT_GT(needed, c.refused_kib) << name << ": " << refused.error_output();
        for (int run = 0; run < 8; ++run) {
            ChildProcess started = under_ulimit(c.option, needed);
            ASSERT_TRUE(started.communicate("5\nn\n", 30s)) << name << " " << needed;
            EXPECT_EQ(started.signal(), 0) << name << " " << needed;
            EXPECT_EQ(started.wait(), 0) << name << " " << needed << ": " << started.error_output();
            EXPECT_TRUE(matches_transcript(started.output(), exact)) << name << " " << needed;
        }
    }
}

} // namespace
