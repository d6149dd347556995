#pragma once

// When each phase of a large factorial ran: only in a build configured with
// FACTORIAL_TIMELINE=ON (the benchmark's --timeline), where the spans are
// printed on standard error once the factorial is done. Elsewhere every
// call below compiles to nothing. The record travels with the computation
// (Computation::timeline), which every thread of it reaches.

#ifdef FACTORIAL_TIMELINE
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

class Timeline {
public:
    using Clock = std::chrono::steady_clock;
    // One phase, from its construction to its end of scope.
    class Span {
    public:
        // A phase recorded in `timeline`; `level` >= 0 is added to the
        // name: a halving's or an inverse's level.
        Span(Timeline& timeline, const char* name, int level = -1)
            : timeline_(timeline), name_(level < 0 ? name : name + (" " + std::to_string(level)))
        {
        }
        ~Span() { timeline_.add(name_, start_, Clock::now()); }
        Span(const Span&) = delete;
        Span& operator=(const Span&) = delete;

    private:
        Timeline& timeline_;
        std::string name_;
        Clock::time_point start_ = Clock::now();
    };
    // The phases: each one's count, first start, last end and summed
    // time, in seconds from the first start.
    void print() const;

private:
    void add(const std::string& name, Clock::time_point start, Clock::time_point end);

    struct Entry {
        std::string name;
        Clock::time_point start;
        Clock::time_point end;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};
#else
// The same class in a build without the timeline, never beside the other.
// cppcheck-suppress ctuOneDefinitionRuleViolation
class Timeline {
public:
    class Span {
    public:
        Span(const Timeline& /*timeline*/, const char* /*name*/, int /*level*/ = -1) {}
        // User-provided, as in the timeline build: a span is a guard, never an unused variable.
        ~Span() {} // NOLINT(modernize-use-equals-default)
        Span(const Span&) = delete;
        Span& operator=(const Span&) = delete;
    };
    void print() const {}
};
#endif
