#include "thread_pool.hpp"

#include <algorithm>
#include <iterator>
#include <new>
#include <system_error>

ThreadPool::ThreadPool(unsigned threads)
{
    depths_.assign(threads > 0 ? threads : 1, 0);
    try {
        workers_.reserve(threads > 0 ? threads - 1 : 0);
        for (std::size_t i = 0; i + 1 < threads; ++i)
            workers_.emplace_back([this, i] { work_until_stopped(i); });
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

std::size_t ThreadPool::slot() const
{
    const std::thread::id me = std::this_thread::get_id();
    std::size_t i = 0;
    while (i < workers_.size() && workers_[i].get_id() != me)
        ++i;
    return i;
}

ThreadPool::Job* ThreadPool::take_own_or_deeper(Job& own)
{
    const auto job = std::find_if(queue_.rbegin(), queue_.rend(),
                                  [&own](const Job* queued) { return queued == &own || queued->depth > own.depth; });
    if (job == queue_.rend())
        return nullptr;
    Job* taken = *job;
    queue_.erase(std::next(job).base());
    return taken;
}

// Called with the lock not held; `slot` is the calling thread's.
void ThreadPool::run(Job& job, std::size_t slot)
{
    unsigned outer = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        outer = depths_[slot];
        depths_[slot] = job.depth;
    }
    try {
        (*job.work)();
    } catch (...) {
        job.failure = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        depths_[slot] = outer;
        job.done = true;
    }
    changed_.notify_all();
}

void ThreadPool::work_until_stopped(std::size_t me)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, with nothing left
        // The oldest: the shallowest, and so the most work.
        Job* job = queue_.front();
        queue_.pop_front();
        lock.unlock();
        run(*job, me);
        lock.lock();
    }
}

void ThreadPool::fork_join(const std::function<void()>& first, const std::function<void()>& second)
{
    const std::size_t me = slot();
    Job forked{&second, 0, false, nullptr};
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // `first` runs here one fork deeper too: what it forks is deeper still.
        forked.depth = ++depths_[me];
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
    // Until the fork is done, take the fork itself if no one has, or queued
    // work forked deeper than it. Whoever runs the fork waits only for work
    // deeper still, so every wait ends.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!forked.done) {
        Job* job = take_own_or_deeper(forked);
        if (job == nullptr) {
            changed_.wait(lock);
            continue;
        }
        lock.unlock();
        run(*job, me);
        lock.lock();
    }
    --depths_[me];
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
    if (forked.failure)
        std::rethrow_exception(forked.failure);
}
