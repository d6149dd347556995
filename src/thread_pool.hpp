#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "timeline.hpp"

// A share of threads cut in two for the two halves of a fork: each at least
// one, the second the larger where the share is odd.
constexpr unsigned first_share(unsigned threads) { return threads / 2 > 0 ? threads / 2 : 1; }
constexpr unsigned second_share(unsigned threads) { return threads - threads / 2 > 0 ? threads - threads / 2 : 1; }

// Threads started once for one large computation: starting a thread for
// every piece costs more than many pieces take. Work is forked and joined;
// a thread that waits for its fork runs queued work meanwhile, so nested
// forks never stall, and with no worker at all everything runs in the caller.
// The work it runs while waiting is its own fork or forked deeper, so that
// the work nested on one thread's stack is at most as deep as the forks
// themselves, however the threads are scheduled.
class ThreadPool {
public:
    // `threads` counts the caller: threads - 1 workers, fewer if the system
    // will not start them.
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    [[nodiscard]] unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // The phases of the computation on this pool, in a timeline build.
    Timeline& timeline() { return timeline_; }

    // Runs `first` here and `second` wherever a thread is free; returns when
    // both are done. If either threw, rethrows `first`'s exception, else
    // `second`'s.
    void fork_join(const std::function<void()>& first, const std::function<void()>& second);

private:
    struct Job {
        const std::function<void()>* work;
        unsigned depth; // forks above it, counting its own
        bool done = false;
        std::exception_ptr failure;
    };

    // The calling thread's slot in depths_: a worker's index, or past them
    // for the thread that made the pool.
    [[nodiscard]] std::size_t slot() const;
    // The newest queued job that is `own` or forked deeper than it, taken
    // off the queue; null if none.
    Job* take_own_or_deeper(Job& own);
    void run(Job& job, std::size_t slot);
    void work_until_stopped(std::size_t me);
    void stop(); // ends and joins the workers once their queue is empty

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::vector<unsigned> depths_; // the depth of the job each thread runs, 0 for none
    Timeline timeline_;
};
