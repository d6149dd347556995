#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads started once for one large computation: starting a thread for
// every piece costs more than many pieces take. Work is forked and joined;
// a thread that waits for its fork runs queued work meanwhile, so nested
// forks never stall, and with no worker at all everything runs in the caller.
// Other threads' work taken while waiting nests on the waiting thread's
// stack, and is taken only while more than `stack_kept` bytes of that stack
// are left below the wait, so that however the threads are scheduled the
// temporaries of the deepest job still fit. Its own fork it may always
// take: that is its own work, and its wait ends with it.
class ThreadPool {
public:
    // GMP's and FLINT's temporaries of one call tree, beneath one more job's
    // frames, with room to spare.
    static constexpr std::size_t default_stack_kept = std::size_t{512} << 10;

    // `threads` counts the caller: threads - 1 workers, fewer if the system
    // will not start them. Each worker runs `at_worker_end`, if given, last,
    // on its own thread: what its work left there to give back.
    explicit ThreadPool(unsigned threads, std::size_t stack_kept = default_stack_kept,
                        const std::function<void()>& at_worker_end = {});
    // Joins the workers.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    [[nodiscard]] unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Runs `first` here and `second` wherever a thread is free; returns when
    // both are done. If either threw, rethrows `first`'s exception, else
    // `second`'s.
    void fork_join(const std::function<void()>& first, const std::function<void()>& second);

    // Lets the workers end once the queue is empty, without waiting for
    // them: for the maker's last stretch of work alone (writing a result
    // out, say), while each worker gives back what it holds (at_worker_end).
    // A fork after it still ends, on the threads left; on_each_thread may not
    // follow, for no worker would run its round. The destructor joins them.
    void let_workers_end();

    // Runs `work` once on each thread of the pool, the caller's included,
    // and returns when all have: for what each thread holds of its own. For
    // the thread that made the pool, between forks: a worker runs it
    // between jobs, so a job still running holds the call up. If any threw,
    // rethrows the caller's exception, else one worker's.
    void on_each_thread(const std::function<void()>& work);

private:
    struct Job {
        const std::function<void()>* work;
        bool done = false;
        std::exception_ptr failure;
    };

    // Whether the calling thread's stack has more than stack_kept_ bytes
    // left below the caller's frame.
    [[nodiscard]] bool room_below() const;
    // What a thread waiting for `own` runs meanwhile, taken off the queue:
    // the newest job if `others` may run here, else `own` alone if no one
    // has taken it; null if none.
    Job* take_while_waiting(Job& own, bool others);
    void run(Job& job);
    // Runs the current round of on_each_thread here, lock held on entry and
    // on return.
    void run_round(std::unique_lock<std::mutex>& lock);
    void work_until_stopped();
    void stop(); // ends and joins the workers once their queue is empty

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    // on_each_thread's: its work, its round (each worker runs a round
    // once), the workers yet to run it, and the first of their failures.
    const std::function<void()>* round_work_ = nullptr;
    std::uint64_t round_ = 0;
    std::size_t round_pending_ = 0;
    std::exception_ptr round_failure_;
    std::vector<std::thread> workers_;
    std::size_t stack_kept_;
    // Each thread's stack_low_end(): the workers' in order, then the maker's.
    std::vector<std::uintptr_t> stack_ends_;
};
