// Every allocation of the program's own work made to fail in turn (with a
// preloaded shim, from the Nth on): each run must end either as if nothing
// had happened, or with status 1 and the memory line after a prefix of the
// whole dialogue. Never an abort.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "expected_output.hpp"
#include "sanitizers.hpp"

namespace {

using namespace std::chrono_literals;

const std::string& memory_line = expected::out_of_memory;

struct Ending {
    int status;
    int signal;
    std::string output;
    std::string errors;
};

Ending run_failing_from(const std::string& input, unsigned long first_failure, const std::string& count_file = "",
                        const std::string& output_file = "")
{
    ChildOptions options;
    options.output_file = output_file;
    options.environment = {std::string("LD_PRELOAD=") + FACTORIAL_FAILING_ALLOCATION_SHIM,
                           "FAIL_ALLOCATION_AT=" + std::to_string(first_failure)};
    if (!count_file.empty())
        options.environment.push_back("ALLOCATION_COUNT_FILE=" + count_file);
    ChildProcess child(factorial_command(), options);
    Ending run{};
    if (!child.communicate(input, 120s))
        return {-2, 0, "", "no end of output within the time limit"};
    run.output = child.output();
    run.errors = child.error_output();
    run.status = child.wait();
    run.signal = child.signal();
    return run;
}

// How many allocations the dialogue makes, and its whole output.
Ending count_allocations(const std::string& input, unsigned long& count)
{
    const std::string file = testing::TempDir() + "allocation_count";
    Ending whole = run_failing_from(input, 0, file);
    std::ifstream(file) >> count;
    (void)std::remove(file.c_str());
    return whole;
}

// The points from `first` to `last`, every `step`th, a few children at once.
void check_points(const std::string& input, const Ending& whole, unsigned long first, unsigned long last,
                  unsigned long step)
{
    constexpr unsigned long at_once = 8;
    for (unsigned long batch = first; batch <= last; batch += at_once * step) {
        std::vector<std::pair<unsigned long, std::future<Ending>>> runs;
        for (unsigned long point = batch; point <= last && point < batch + at_once * step; point += step)
            runs.emplace_back(point, std::async(std::launch::async, run_failing_from, input, point, "", ""));
        for (auto& [point, future] : runs) {
            const Ending run = future.get();
            const bool untouched = run.status == 0 && run.output == whole.output && run.errors.empty();
            const bool reported = run.status == 1 && run.signal == 0 && run.errors == memory_line &&
                                  whole.output.compare(0, run.output.size(), run.output) == 0;
            EXPECT_TRUE(untouched || reported)
                << "allocations failing from number " << point << ": status " << run.status << ", signal " << run.signal
                << ", standard error " << testing::PrintToString(run.errors) << ", " << run.output.size()
                << " bytes of output";
        }
    }
}

TEST(BinaryMemory, EveryFailedAllocationEndsCleanly)
{
    if (address_sanitizer_on)
        GTEST_SKIP() << "AddressSanitizer's allocator comes before the shim's";
    // One large turn, on several threads where there are CPUs for them:
    // every point, the threads' start and the splits included. Then a longer
    // dialogue of small, middling and large turns: a sample of its points.
    const struct {
        std::string input;
        unsigned long step;
    } dialogues[] = {
        {"5\ns\n160000\nn\n", 1},
        {"5\ns\n25\ns\n3000\ns\n40000\ns\n400000\ns\n7\ns\n120000\nn\n", 101},
    };
    for (const auto& dialogue : dialogues) {
        unsigned long count = 0;
        const Ending whole = count_allocations(dialogue.input, count);
        ASSERT_EQ(whole.status, 0) << whole.errors;
        ASSERT_GT(count, 100U) << "the shim counted too few allocations to be in the program";
        check_points(dialogue.input, whole, 1, count + 1, dialogue.step);
        std::printf("%lu allocation points, one in %lu made to fail\n", count, dialogue.step);
    }
}

// Memory that runs out in a turn that needs GMP: every result before it
// is written first, even with all the input read at once.
TEST(BinaryMemory, ResultsBeforeTheTurnThatRunsOutAreWritten)
{
    if (address_sanitizer_on)
        GTEST_SKIP() << "AddressSanitizer's allocator comes before the shim's";
    const std::string turns = "5\ns\n25\ns\n101\n";
    unsigned long count = 0;
    const Ending whole = count_allocations(turns + "n\n", count);
    ASSERT_EQ(whole.status, 0) << whole.errors;
    const Ending run = run_failing_from(turns + "s\n3000\nn\n", count + 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, memory_line);
    EXPECT_EQ(run.output, whole.output.substr(0, whole.output.size() - expected::farewell.size()) + expected::prompt);
}

// Output on a full disk, and memory that runs out from any point on, the
// report of the failed write included: one line and status 1, never an
// abort from an allocation inside the report.
TEST(BinaryMemory, AFailedWriteIsReportedWhereverMemoryRunsOut)
{
    if (address_sanitizer_on)
        GTEST_SKIP() << "AddressSanitizer's allocator comes before the shim's";
    const std::string input = "5\ns\n25\nn\n";
    const std::string count_file = testing::TempDir() + "allocation_count_full";
    const Ending whole = run_failing_from(input, 0, count_file, "/dev/full");
    unsigned long count = 0;
    std::ifstream(count_file) >> count;
    (void)std::remove(count_file.c_str());
    ASSERT_EQ(whole.status, 1);
    ASSERT_EQ(whole.errors, "factorial: no se pudo escribir la salida: No space left on device\n");
    for (unsigned long point = 1; point <= count + 1; ++point) {
        const Ending run = run_failing_from(input, point, "", "/dev/full");
        EXPECT_EQ(run.status, 1) << "allocations failing from number " << point << ", signal " << run.signal;
        EXPECT_TRUE(run.errors == whole.errors || run.errors == memory_line)
            << "allocations failing from number " << point << ": " << testing::PrintToString(run.errors);
    }
    std::printf("%lu allocation points\n", count);
}

} // namespace
