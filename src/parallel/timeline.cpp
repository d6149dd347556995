/*
 * Spans add themselves here as they end, on whichever thread ran them, under one mutex. print then
 * folds the entries by name into one line per phase on standard error. A span still open at that
 * moment is missing from the table.
 */
#include "timeline.hpp"

#ifdef FACTORIAL_TIMELINE
#include <algorithm>
#include <cstdio>
#include <map>

void Timeline::add(const std::string& name, Clock::time_point start, Clock::time_point end)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back({name, start, end});
}

void Timeline::print() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<Entry>& entries = entries_;
    if (entries.empty())
        return;
    // Entries are stored as spans end, so the first one need not hold the earliest start.
    Clock::time_point origin = entries.front().start;
    for (const Entry& entry : entries)
        origin = std::min(origin, entry.start);
    const auto seconds = [origin](Clock::time_point t) { return std::chrono::duration<double>(t - origin).count(); };
    struct Summary {
        unsigned count = 0;
        double first = 1e9;
        double last = 0;
        double busy = 0;
    };
    std::map<std::string, Summary> phases;
    for (const Entry& entry : entries) {
        Summary& phase = phases[entry.name];
        ++phase.count;
        phase.first = std::min(phase.first, seconds(entry.start));
        phase.last = std::max(phase.last, seconds(entry.end));
        // Overlapping spans both count: 0 to 2 s and 1 to 3 s give 4 s busy, though the phase
        // lasts 3.
        phase.busy += seconds(entry.end) - seconds(entry.start);
    }
    std::vector<std::pair<std::string, Summary>> order(phases.begin(), phases.end());
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    std::fprintf(stderr, "timeline: phase, count, from s, to s, busy s (summed over threads)\n");
    for (const auto& [name, phase] : order)
        std::fprintf(stderr, "timeline: %-14s %3u  %6.3f  %6.3f  %6.3f\n", name.c_str(), phase.count, phase.first,
                     phase.last, phase.busy);
}
#endif
