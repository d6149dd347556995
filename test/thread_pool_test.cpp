// Forking and joining on the pool: both halves run, whatever the number of
// threads, nested forks do not stall, and exceptions come back to the caller.
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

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

// Other threads' work nested on one thread's stack is bounded, however the
// threads are scheduled: a waiting thread holds at most `most_nested` such
// jobs at once (a worker that was idle holds one more, at the bottom).
// Without the bound, waiting threads took whatever was newest, and nested
// hundreds of jobs deep.
struct NestingProbe {
    std::atomic<int> most{0};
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
                           others += other ? 1 : 0;
                           for (int seen = most.load(); others > seen && !most.compare_exchange_weak(seen, others);) {
                           }
                           second = fork(pool, depth - 1);
                           others -= other ? 1 : 0;
                       });
        return first + second;
    }
};

TEST(ThreadPool, OthersWorkNestedOnAThreadIsBounded)
{
    constexpr int depth = 12;
    for (const unsigned threads : {2U, 3U, 8U, 16U}) {
        for (const unsigned most_nested : {0U, 2U}) {
            ThreadPool pool(threads, most_nested);
            for (int round = 0; round < 3; ++round) {
                NestingProbe probe;
                ASSERT_EQ(probe.fork(pool, depth), 1 << depth);
                EXPECT_LE(probe.most.load(), static_cast<int>(most_nested) + 1)
                    << threads << " threads, at most " << most_nested << " nested";
            }
        }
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

} // namespace
