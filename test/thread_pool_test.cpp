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

// Work nested on one thread's stack is at most as deep as the forks, however
// the threads are scheduled: a thread that waits takes only work forked below
// its own. Without that rule a waiting thread took whatever was newest, and
// nested other threads' subtrees far deeper than the tree.
struct NestingProbe {
    std::atomic<int> deepest{0};
    int fork(ThreadPool& pool, int depth)
    {
        thread_local int nested = 0;
        ++nested;
        for (int seen = deepest.load(); nested > seen && !deepest.compare_exchange_weak(seen, nested);) {
        }
        int leaves = 1;
        if (depth == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
            while (std::chrono::steady_clock::now() < until) {
            }
        } else {
            int first = 0;
            int second = 0;
            pool.fork_join([&] { first = fork(pool, depth - 1); }, [&] { second = fork(pool, depth - 1); });
            leaves = first + second;
        }
        --nested;
        return leaves;
    }
};

TEST(ThreadPool, WorkNestedOnAThreadIsNoDeeperThanTheForks)
{
    constexpr int depth = 12;
    for (const unsigned threads : {2U, 3U, 8U, 16U}) {
        ThreadPool pool(threads);
        for (int round = 0; round < 3; ++round) {
            NestingProbe probe;
            ASSERT_EQ(probe.fork(pool, depth), 1 << depth);
            EXPECT_EQ(probe.deepest.load(), depth + 1) << threads << " threads";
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
