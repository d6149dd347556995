#include "turn_control.hpp"

#include <algorithm>

const char* TurnInterrupted::what() const noexcept { return "turno interrumpido"; }

void TurnControl::begin_stage(unsigned first, unsigned last, std::uint64_t units) noexcept
{
    // A watcher reading between these stores sees a percentage of one
    // stage or the other: both lie between the two stages' bounds.
    done_.store(0, std::memory_order_relaxed);
    units_.store(std::max<std::uint64_t>(units, 1), std::memory_order_relaxed);
    first_.store(first, std::memory_order_relaxed);
    last_.store(last, std::memory_order_relaxed);
}

unsigned TurnControl::percent() const noexcept
{
    const unsigned first = first_.load(std::memory_order_relaxed);
    const unsigned last = std::max(first, last_.load(std::memory_order_relaxed));
    const std::uint64_t units = units_.load(std::memory_order_relaxed);
    const std::uint64_t done = std::min(done_.load(std::memory_order_relaxed), units);
    const auto within = static_cast<unsigned>(done * (last - first) / units);
    return std::min(first + within, 99U);
}
