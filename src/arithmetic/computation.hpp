#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "fast_multiply.hpp"
#include "thread_pool.hpp"
#include "timeline.hpp"
#include "turn_control.hpp"

// A share of threads cut in two for the two halves of a fork: each at least
// one, the second the larger where the share is odd.
constexpr unsigned first_share(unsigned threads) { return threads / 2 > 0 ? threads / 2 : 1; }
constexpr unsigned second_share(unsigned threads) { return threads - threads / 2 > 0 ? threads - threads / 2 : 1; }

// What a large computation hands down to each of its steps, as FLINT's
// functions take their contexts: the pool its halves fork on, the way its
// products are formed, the turn's control (its stop and its progress)
// where a turn may be stopped, and the benchmark's record of its phases.
// Made once by whoever plans the computation; the steps only read it.
// The pool is its own: each of its threads, and the maker's when it goes,
// gives back the transform's tables it took (release_multiply_tables).
class Computation {
public:
    // `threads` counts the caller: threads - 1 workers, fewer if the system
    // will not start them. `control` may be null: a computation no one stops.
    Computation(unsigned threads, Multiplier multiplier, TurnControl* control = nullptr)
        : pool_(threads, ThreadPool::default_stack_kept, release_multiply_tables), multiplier_(multiplier),
          control_(control)
    {
    }
    ~Computation() { release_multiply_tables(); }
    Computation(const Computation&) = delete;
    Computation& operator=(const Computation&) = delete;

    [[nodiscard]] unsigned threads() const { return pool_.threads(); }
    [[nodiscard]] Multiplier multiplier() const { return multiplier_; }
    // Kept on one thread, whose products reuse the scratch; given back on
    // several, each of which would hold the block of its largest product.
    [[nodiscard]] Scratch scratch() const { return threads() > 1 ? Scratch::given_back : Scratch::kept; }
    [[nodiscard]] Timeline& timeline() const { return timeline_; }
    // Gives back the products' scratch that each thread of the pool keeps
    // (give_back_multiply_scratch), on all of them: between phases, where
    // the next products are smaller, or where none follow. By the maker,
    // between forks (ThreadPool::on_each_thread).
    void give_back_scratch() const
    {
        pool_.on_each_thread([this] { give_back_multiply_scratch(multiplier_); });
    }

    // Ends the pool's workers without waiting for them, each giving back
    // the transform's tables and scratch it holds, and gives back the
    // calling thread's scratch: for the maker, once the computation's last
    // fork has returned, before what it does alone with the result. Neither
    // a fork nor give_back_scratch may follow.
    void end_workers() const
    {
        pool_.let_workers_end();
        give_back_multiply_scratch(multiplier_);
    }

    // A place where the computation may stop: throws TurnInterrupted once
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

    // A checkpoint, then `first` here and `second` wherever a thread of the
    // pool is free (ThreadPool::fork_join).
    void fork_join(const std::function<void()>& first, const std::function<void()>& second) const
    {
        checkpoint();
        pool_.fork_join(first, second);
    }

    // A fork whose halves share `threads` between them: first(its share)
    // here, second(its share) wherever a thread is free (first_share,
    // second_share).
    template <typename First, typename Second>
    void fork_shares(unsigned threads, const First& first, const Second& second) const
    {
        fork_join([&] { first(first_share(threads)); }, [&] { second(second_share(threads)); });
    }

    // The same where `threads` is two or more; on one, first(1) then
    // second(1) on this thread, a checkpoint between them.
    template <typename First, typename Second>
    void shares_or_in_turn(unsigned threads, const First& first, const Second& second) const
    {
        if (threads >= 2) {
            fork_shares(threads, first, second);
            return;
        }
        first(1);
        checkpoint();
        second(1);
    }

private:
    mutable ThreadPool pool_;
    Multiplier multiplier_;
    TurnControl* control_;
    mutable Timeline timeline_;
};

// Runs leaf(i) for every i in [begin, end), begin < end, on the
// computation's pool: the range is halved, and the halves run side by side,
// down to single items; once both halves of a range [b, e) split at m are
// done, joined(b, m) runs, for the work that puts them together.
template <typename Leaf, typename Joined>
void fork_halves(const Computation& work, std::size_t begin, std::size_t end, const Leaf& leaf, const Joined& joined)
{
    if (end - begin == 1) {
        leaf(begin);
        return;
    }
    const std::size_t middle = begin + (end - begin) / 2;
    work.fork_join([&] { fork_halves(work, begin, middle, leaf, joined); },
                   [&] { fork_halves(work, middle, end, leaf, joined); });
    joined(begin, middle);
}

// The same with nothing to put together.
template <typename Leaf> void fork_halves(const Computation& work, std::size_t begin, std::size_t end, const Leaf& leaf)
{
    fork_halves(work, begin, end, leaf, [](std::size_t /*begin*/, std::size_t /*middle*/) {});
}
