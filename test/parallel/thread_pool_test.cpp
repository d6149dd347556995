// Forking and joining on the pool: both halves run, whatever the number of
// threads, nested forks do not stall, and exceptions come back to the caller;
// a round on each thread runs once on every one of them.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "stack_bounds.hpp"
#include "thread_pool.hpp"

namespace {

// 2^depth leaves, each forked from the one above.
int count_leaves(ThreadPool& pool, int depth)
{
    if (depth == 0)
        return 1;
    int first = 0;
    int second = 0;
    pool.fork_join([&] { first = count_leaves(pool, depth - 1); }, [&] { second = count_leaves(pool, depth - 1); });
    return first + second;
}

TEST(ThreadPool, NestedForksRunEveryPieceOnAnyNumberOfThreads)
{
    for (const unsigned threads : {1U, 2U, 3U, 8U}) {
        ThreadPool pool(threads);
        EXPECT_LE(pool.threads(), threads);
        EXPECT_EQ(count_leaves(pool, 10), 1024) << threads << " threads";
    }
}

// The stack left below the caller's frame, down to stack_low_end().
[[gnu::noinline]] std::ptrdiff_t stack_left()
{
    const auto end = static_cast<std::ptrdiff_t>(stack_low_end());
    return reinterpret_cast<std::intptr_t>(__builtin_frame_address(0)) - end;
}

// What a new thread has, as each of the pool's workers has at its start.
std::ptrdiff_t new_thread_stack()
{
    std::ptrdiff_t left = 0;
    std::thread([&] { left = stack_left(); }).join();
    return left;
}

// The pool bounds nesting by each thread's stack: both where a thread's
// stack is reserved whole and on the main thread, whose stack is what is
// mapped, the end is known, below the frame and within its limit.
TEST(ThreadPool, EachThreadsStackEndIsBelowItsFrame)
{
    constexpr std::ptrdiff_t most = std::ptrdiff_t{1} << 30;
    const std::ptrdiff_t main_left = stack_left();
    EXPECT_GT(main_left, 0);
    EXPECT_LT(main_left, most);
    const std::ptrdiff_t thread_left = new_thread_stack();
    EXPECT_GT(thread_left, std::ptrdiff_t{64} << 10);
    EXPECT_LT(thread_left, most);
}

// Other threads' work nests on a waiting thread's stack only while more
// than `stack_kept` bytes are left below the wait, however the threads are
// scheduled. Without the bound, waiting threads took whatever was newest,
// and nested hundreds of jobs deep.
struct NestingProbe {
    std::atomic<int> most{0};                            // others' jobs on one thread at once
    std::atomic<std::ptrdiff_t> least_left{PTRDIFF_MAX}; // stack left where one started
    int fork(ThreadPool& pool, int depth)
    {
        if (depth == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
            while (std::chrono::steady_clock::now() < until) {
            }
            return 1;
        }
        int first = 0;
        int second = 0;
        const std::thread::id forker = std::this_thread::get_id();
        pool.fork_join([&] { first = fork(pool, depth - 1); },
                       [&] {
                           // Taken by another thread: count it while it runs there.
                           thread_local int others = 0;
                           const bool other = std::this_thread::get_id() != forker;
                           if (other)
                               note(++others, stack_left());
                           second = fork(pool, depth - 1);
                           others -= other ? 1 : 0;
                       });
        return first + second;
    }
    void note(int others, std::ptrdiff_t left)
    {
        for (int seen = most.load(); others > seen && !most.compare_exchange_weak(seen, others);) {
        }
        for (std::ptrdiff_t seen = least_left.load(); left < seen && !least_left.compare_exchange_weak(seen, left);) {
        }
    }
};

TEST(ThreadPool, OthersWorkNestsOnlyWhereTheStackHasRoom)
{
    constexpr int depth = 12;
    // Frames between the pool's check and the job's own, sanitizers' included.
    constexpr std::ptrdiff_t frames = std::ptrdiff_t{8} << 10;
    // Room for a few jobs of the probe's above the bound, not for hundreds.
    const std::ptrdiff_t kept = new_thread_stack() - (std::ptrdiff_t{24} << 10);
    ASSERT_GT(kept, 0);
    for (const unsigned threads : {2U, 3U, 8U, 16U}) {
        ThreadPool pool(threads, static_cast<std::size_t>(kept));
        for (int round = 0; round < 2; ++round) {
            NestingProbe probe;
            ASSERT_EQ(probe.fork(pool, depth), 1 << depth);
            EXPECT_GE(probe.least_left.load(), kept - frames) << threads << " threads";
        }
    }
}

// With no stack to spare, a waiting thread runs only its own fork: others'
// jobs come one at a time, to workers that were idle.
TEST(ThreadPool, WithNoRoomOnlyIdleWorkersTakeOthersWork)
{
    for (const unsigned threads : {2U, 3U, 8U, 16U}) {
        ThreadPool pool(threads, SIZE_MAX);
        NestingProbe probe;
        ASSERT_EQ(probe.fork(pool, 12), 1 << 12);
        EXPECT_LE(probe.most.load(), 1) << threads << " threads";
    }
}

// The caller runs `first`; `second` runs on a worker where there is one.
TEST(ThreadPool, TheSecondHalfRunsBesideTheFirst)
{
    ThreadPool pool(2);
    if (pool.threads() < 2)
        GTEST_SKIP() << "the system started no worker";
    std::atomic<bool> second_started{false};
    bool seen_beside = false;
    pool.fork_join(
        [&] {
            // Had both run here one after the other, the second would not have
            // started by then: the deadline ends the wait, and the test fails.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!second_started && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            seen_beside = second_started;
        },
        [&] { second_started = true; });
    EXPECT_TRUE(seen_beside);
}

// The message of what fork_join threw, or "" if nothing.
std::string thrown_by(ThreadPool& pool, bool first_throws, bool second_throws)
{
    try {
        pool.fork_join(
            [&] {
                if (first_throws)
                    throw std::runtime_error("first");
            },
            [&] {
                if (second_throws)
                    throw std::runtime_error("second");
            });
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(ThreadPool, RethrowsTheFirstsExceptionBeforeTheSeconds)
{
    for (const unsigned threads : {1U, 2U}) {
        ThreadPool pool(threads);
        EXPECT_EQ(thrown_by(pool, false, false), "") << threads << " threads";
        EXPECT_EQ(thrown_by(pool, true, false), "first") << threads << " threads";
        EXPECT_EQ(thrown_by(pool, false, true), "second") << threads << " threads";
        EXPECT_EQ(thrown_by(pool, true, true), "first") << threads << " threads";
        EXPECT_EQ(count_leaves(pool, 4), 16) << "the pool works on after exceptions";
    }
}

// The threads a round ran on, one entry per run; each run lingers, so that
// a round that returned before its workers had run would be seen short.
std::multiset<std::thread::id> threads_of_a_round(ThreadPool& pool)
{
    std::mutex lock;
    std::multiset<std::thread::id> ran_on;
    pool.on_each_thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::lock_guard<std::mutex> hold(lock);
        ran_on.insert(std::this_thread::get_id());
    });
    return ran_on;
}

TEST(ThreadPool, EachThreadRunsARoundOnceTheCallerIncluded)
{
    for (const unsigned threads : {1U, 2U, 3U, 8U}) {
        ThreadPool pool(threads);
        for (int round = 0; round < 3; ++round) {
            const std::multiset<std::thread::id> ran_on = threads_of_a_round(pool);
            EXPECT_EQ(ran_on.size(), pool.threads()) << threads << " threads, round " << round;
            EXPECT_EQ(std::set<std::thread::id>(ran_on.begin(), ran_on.end()).size(), pool.threads())
                << threads << " threads, round " << round << ": a thread ran it twice";
            EXPECT_EQ(ran_on.count(std::this_thread::get_id()), 1U) << threads << " threads";
        }
        EXPECT_EQ(count_leaves(pool, 6), 64) << "forks after rounds, " << threads << " threads";
    }
}

TEST(ThreadPool, ARoundRethrowsTheCallersExceptionBeforeAWorkers)
{
    ThreadPool pool(2);
    if (pool.threads() < 2)
        GTEST_SKIP() << "the system started no worker";
    const std::thread::id caller = std::this_thread::get_id();
    const auto thrown = [&](bool caller_throws, bool worker_throws) -> std::string {
        try {
            pool.on_each_thread([&] {
                const bool here = std::this_thread::get_id() == caller;
                if (here ? caller_throws : worker_throws)
                    throw std::runtime_error(here ? "caller" : "worker");
            });
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    };
    EXPECT_EQ(thrown(false, false), "");
    EXPECT_EQ(thrown(false, true), "worker");
    EXPECT_EQ(thrown(true, false), "caller");
    EXPECT_EQ(thrown(true, true), "caller");
    EXPECT_EQ(thrown(false, false), "") << "a round after a failed one";
    EXPECT_EQ(count_leaves(pool, 4), 16) << "the pool works on after exceptions";
}

} // namespace
