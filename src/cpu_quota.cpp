#include "cpu_quota.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace {

std::optional<long long> whole_number(std::string_view text)
{
    const auto last = text.find_last_not_of(" \t\n");
    text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<unsigned> cpus(std::optional<long long> quota, std::optional<long long> period)
{
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    return static_cast<unsigned>(std::min<long long>((*quota + *period - 1) / *period, 1 << 20));
}

// The first line of a file: all that these files hold.
std::optional<std::string> contents(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
    return line;
}

void keep_smaller(std::optional<unsigned>& limit, std::optional<unsigned> found)
{
    if (found && (!limit || *found < *limit))
        limit = found;
}

// The quota of the cgroup at `group` (under `base`) and of each of its parents.
std::optional<unsigned> limit_up_from(const std::string& base, std::string group, bool version_two)
{
    std::optional<unsigned> limit;
    for (;;) {
        const std::string folder = base + group;
        if (version_two) {
            if (const auto cpu_max = contents(folder + "/cpu.max"))
                keep_smaller(limit, cpus_of_cpu_max(*cpu_max));
        } else {
            const auto quota = contents(folder + "/cpu.cfs_quota_us");
            const auto period = contents(folder + "/cpu.cfs_period_us");
            if (quota && period)
                keep_smaller(limit, cpus_of_cfs(*quota, *period));
        }
        const auto slash = group.find_last_of('/');
        if (group.empty() || slash == std::string::npos)
            return limit;
        group.erase(slash);
    }
}

bool has_cpu_controller(std::string_view controllers)
{
    while (!controllers.empty()) {
        const auto comma = controllers.find(',');
        if (controllers.substr(0, comma) == "cpu")
            return true;
        controllers = comma == std::string_view::npos ? std::string_view() : controllers.substr(comma + 1);
    }
    return false;
}

} // namespace

std::optional<unsigned> cpus_of_cpu_max(std::string_view cpu_max)
{
    const auto space = cpu_max.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    return cpus(whole_number(cpu_max.substr(0, space)), whole_number(cpu_max.substr(space + 1)));
}

std::optional<unsigned> cpus_of_cfs(std::string_view quota, std::string_view period)
{
    return cpus(whole_number(quota), whole_number(period));
}

std::optional<unsigned> cgroup_cpu_limit(const std::string& root)
{
    std::ifstream groups(root + "/proc/self/cgroup");
    std::optional<unsigned> limit;
    // Each line: hierarchy:controllers:path. An empty list of controllers is
    // the v2 hierarchy; a v1 one is mounted under the name of its controllers.
    for (std::string line; std::getline(groups, line);) {
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (path == "/")
            path.clear();
        std::string hierarchy = root + "/sys/fs/cgroup";
        if (controllers.empty()) {
            keep_smaller(limit, limit_up_from(hierarchy, path, true));
        } else if (has_cpu_controller(controllers)) {
            hierarchy += '/';
            hierarchy += controllers;
            keep_smaller(limit, limit_up_from(hierarchy, path, false));
        }
    }
    return limit;
}
