#include "thread_pool.hpp"

#include <new>
#include <system_error>

ThreadPool::ThreadPool(unsigned threads)
{
    try {
        workers_.reserve(threads > 0 ? threads - 1 : 0);
        for (unsigned i = 1; i < threads; ++i)
            workers_.emplace_back([this] { work_until_stopped(); });
    } catch (const std::system_error&) {
        // Fewer threads, not a failure: the system would not start another,
    } catch (const std::bad_alloc&) {
        // or had no memory for it (its state, or the list of workers).
    } catch (...) {
        stop(); // joinable threads must not be destroyed unjoined
        throw;
    }
}

ThreadPool::~ThreadPool() { stop(); }

void ThreadPool::stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void ThreadPool::run(Job& job)
{
    try {
        (*job.work)();
    } catch (...) {
        job.failure = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job.done = true;
    }
    changed_.notify_all();
}

void ThreadPool::work_until_stopped()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, with nothing left
        Job* job = queue_.front();
        queue_.pop_front();
        lock.unlock();
        run(*job);
        lock.lock();
    }
}

void ThreadPool::fork_join(const std::function<void()>& first, const std::function<void()>& second)
{
    Job forked{&second, false, nullptr};
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(&forked);
    }
    // All: one woken waiter may be one whose own fork has just finished, and
    // it would leave this job for whoever looks next.
    changed_.notify_all();
    std::exception_ptr failure;
    try {
        first();
    } catch (...) {
        failure = std::current_exception();
    }
    // Until the fork is done, take queued work (the fork itself if no one has).
    std::unique_lock<std::mutex> lock(mutex_);
    while (!forked.done) {
        if (queue_.empty()) {
            changed_.wait(lock, [&] { return forked.done || !queue_.empty(); });
            continue;
        }
        Job* job = queue_.back();
        queue_.pop_back();
        lock.unlock();
        run(*job);
        lock.lock();
    }
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
    if (forked.failure)
        std::rethrow_exception(forked.failure);
}
