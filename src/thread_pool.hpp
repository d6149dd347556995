#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fast_multiply.hpp"
#include "timeline.hpp"
#include "turn_control.hpp"

// A share of threads cut in two for the two halves of a fork: each at least
// one, the second the larger where the share is odd.
constexpr unsigned first_share(unsigned threads) { return threads / 2 > 0 ? threads / 2 : 1; }
constexpr unsigned second_share(unsigned threads) { return threads - threads / 2 > 0 ? threads - threads / 2 : 1; }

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
    // will not start them.
    explicit ThreadPool(unsigned threads, std::size_t stack_kept = default_stack_kept);
    // The same for a turn that `control` may stop: fork_join and checkpoint
    // throw TurnInterrupted once it asks.
    ThreadPool(unsigned threads, TurnControl& control);
    // Joins the workers; they, and the calling thread, free their transform
    // tables (release_multiply_tables).
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    [[nodiscard]] unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // How the products on this pool are formed: the fastest this CPU has,
    // unless its maker chooses (a turn passes on its own choice; the
    // tests' seam chooses each way).
    [[nodiscard]] Multiplier multiplier() const { return multiplier_; }
    void use_multiplier(Multiplier multiplier) { multiplier_ = multiplier; }

    // A place where the computation may stop: throws TurnInterrupted when
    // the turn's control has asked for it.
    void checkpoint() const
    {
        if (control_ != nullptr)
            control_->check();
    }
    // Counts work done in the turn's current stage (see TurnControl).
    void advance(std::uint64_t units) const noexcept
    {
        if (control_ != nullptr)
            control_->advance(units);
    }
    void begin_stage(unsigned first, unsigned last, std::uint64_t units) const noexcept
    {
        if (control_ != nullptr)
            control_->begin_stage(first, last, units);
    }

    // Runs `first` here and `second` wherever a thread is free; returns when
    // both are done; a checkpoint first. If either threw, rethrows `first`'s exception, else
    // `second`'s.
    void fork_join(const std::function<void()>& first, const std::function<void()>& second);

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
    void work_until_stopped();
    void stop(); // ends and joins the workers once their queue is empty

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::size_t stack_kept_;
    // Each thread's stack_low_end(): the workers' in order, then the maker's.
    std::vector<std::uintptr_t> stack_ends_;
    // The benchmark's record of the phases, for Timeline's calls alone:
    // in other builds an empty class that nothing reads.
    friend class Timeline;
    [[maybe_unused]] Timeline timeline_;
    TurnControl* control_ = nullptr;
    Multiplier multiplier_ = fastest_multiplier();
};

// Runs leaf(i) for every i in [begin, end), begin < end, on the pool: the
// range is halved, and the halves run side by side, down to single items;
// once both halves of a range [b, e) split at m are done, joined(b, m)
// runs, for the work that puts them together.
template <typename Leaf, typename Joined>
void fork_halves(ThreadPool& pool, std::size_t begin, std::size_t end, const Leaf& leaf, const Joined& joined)
{
    if (end - begin == 1) {
        leaf(begin);
        return;
    }
    const std::size_t middle = begin + (end - begin) / 2;
    pool.fork_join([&] { fork_halves(pool, begin, middle, leaf, joined); },
                   [&] { fork_halves(pool, middle, end, leaf, joined); });
    joined(begin, middle);
}

// The same with nothing to put together.
template <typename Leaf> void fork_halves(ThreadPool& pool, std::size_t begin, std::size_t end, const Leaf& leaf)
{
    fork_halves(pool, begin, end, leaf, [](std::size_t /*begin*/, std::size_t /*middle*/) {});
}
