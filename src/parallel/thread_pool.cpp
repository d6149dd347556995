#include "thread_pool.hpp"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "stack_bounds.hpp"

namespace {

// What `work` threw, or null: kept for the thread that waits for it.
std::exception_ptr failure_of(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

ThreadPool::ThreadPool(unsigned threads, std::size_t stack_kept, const std::function<void()>& at_worker_end)
    : stack_kept_(stack_kept)
{
    // Each slot is written and read by its own thread alone.
    stack_ends_.assign(threads > 0 ? threads : 1, 0);
    try {
        workers_.reserve(threads > 0 ? threads - 1 : 0);
        for (unsigned i = 1; i < threads; ++i)
            workers_.emplace_back([this, slot = i - 1, at_worker_end] {
                stack_ends_[slot] = stack_low_end();
                work_until_stopped();
                if (at_worker_end)
                    at_worker_end();
            });
    } catch (const std::system_error&) {
        // Fewer threads, not a failure: the system would not start another,
    } catch (const std::bad_alloc&) {
        // or had no memory for it (its state, or the list of workers).
    } catch (...) {
        stop(); // joinable threads must not be destroyed unjoined
        throw;
    }
    // The maker's slot follows the workers that did start (room_below).
    stack_ends_[workers_.size()] = stack_low_end();
}

ThreadPool::~ThreadPool() { stop(); }

void ThreadPool::let_workers_end()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

void ThreadPool::stop()
{
    let_workers_end();
    for (std::thread& worker : workers_)
        worker.join();
}

bool ThreadPool::room_below() const
{
    // The frame itself: a local's address may be on a sanitizer's own stack.
    const auto at = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::thread::id me = std::this_thread::get_id();
    std::size_t slot = 0;
    while (slot < workers_.size() && workers_[slot].get_id() != me)
        ++slot;
    const std::uintptr_t end = stack_ends_[slot];
    // An end not known leaves no room: then only a thread's own forks run on it.
    return end != 0 && at > end && at - end > stack_kept_;
}

ThreadPool::Job* ThreadPool::take_while_waiting(Job& own, bool others)
{
    if (queue_.empty())
        return nullptr;
    if (others) {
        Job* newest = queue_.back();
        queue_.pop_back();
        return newest;
    }
    const auto job = std::find(queue_.begin(), queue_.end(), &own);
    if (job == queue_.end())
        return nullptr;
    queue_.erase(job);
    return &own;
}

// Called with the lock not held.
void ThreadPool::run(Job& job)
{
    job.failure = failure_of(*job.work);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job.done = true;
    }
    changed_.notify_all();
}

void ThreadPool::run_round(std::unique_lock<std::mutex>& lock)
{
    const std::function<void()>* work = round_work_;
    lock.unlock();
    const std::exception_ptr failure = failure_of(*work);
    lock.lock();
    if (failure && !round_failure_)
        round_failure_ = failure;
    if (--round_pending_ == 0)
        changed_.notify_all();
}

void ThreadPool::work_until_stopped()
{
    std::unique_lock<std::mutex> lock(mutex_);
    std::uint64_t round_run = 0;
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty() || round_ != round_run; });
        if (round_ != round_run) {
            round_run = round_;
            run_round(lock);
            continue;
        }
        if (queue_.empty())
            return; // stopping, with nothing left
        // The oldest: forked nearest the top, and so the most work.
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
    const std::exception_ptr failure = failure_of(first);
    // Until the fork is done, take queued work (the fork itself if no one
    // has); others' work only while the stack below has room for it.
    const bool others = room_below();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!forked.done) {
        Job* job = take_while_waiting(forked, others);
        if (job == nullptr) {
            changed_.wait(lock);
            continue;
        }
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

void ThreadPool::on_each_thread(const std::function<void()>& work)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        round_work_ = &work;
        round_pending_ = workers_.size();
        ++round_;
    }
    changed_.notify_all();
    const std::exception_ptr failure = failure_of(work);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return round_pending_ == 0; });
    round_work_ = nullptr;
    // Taken, so that the next round starts with none.
    const std::exception_ptr theirs = std::exchange(round_failure_, nullptr);
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
    if (theirs)
        std::rethrow_exception(theirs);
}
