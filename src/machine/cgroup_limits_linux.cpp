#include "cgroup_limits_linux.hpp"

#include <algorithm>
#include <charconv>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto last = text.find_last_not_of(" \t\n");
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::optional<long long> whole_number(std::string_view text)
{
    text = trimmed(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<unsigned> cpus_of_quota(std::optional<long long> quota, std::optional<long long> period)
{
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    // Rounded up without quota + period - 1, which overflows for a quota near the largest value.
    const long long cpus = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    return static_cast<unsigned>(std::min<long long>(cpus, 1 << 20));
}

// A small file's text. Read with the system's calls: an ifstream would wake
// up the C++ locale machinery, and its memory, for a few small files.
std::optional<std::string> contents(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1U << 20);)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

// The value of `key` in a memory.stat text of "KEY VALUE" lines.
std::optional<long long> stat_value(std::string_view stat, std::string_view key)
{
    while (!stat.empty()) {
        const std::string_view line = first_line(stat);
        stat.remove_prefix(std::min(stat.size(), line.size() + 1));
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ')
            return whole_number(line.substr(key.size() + 1));
    }
    return std::nullopt;
}

void keep_smaller(std::optional<std::uint64_t>& smallest, std::optional<std::uint64_t> found)
{
    if (found && (!smallest || *found < *smallest))
        smallest = found;
}

// What one group's folder limits, by hierarchy version; none for no limit.
using FolderLimit = std::optional<std::uint64_t> (*)(const std::string& folder, bool version_two);

std::optional<std::uint64_t> cpu_limit_of(const std::string& folder, bool version_two)
{
    std::optional<unsigned> cpus;
    if (version_two) {
        if (const auto cpu_max = contents(folder + "/cpu.max"))
            cpus = cpus_of_cpu_max(first_line(*cpu_max));
    } else {
        const auto quota = contents(folder + "/cpu.cfs_quota_us");
        const auto period = contents(folder + "/cpu.cfs_period_us");
        if (quota && period)
            cpus = cpus_of_cfs(first_line(*quota), first_line(*period));
    }
    return cpus ? std::optional<std::uint64_t>(*cpus) : std::nullopt;
}

std::optional<std::uint64_t> memory_left_in(const std::string& folder, bool version_two)
{
    const auto limit = contents(folder + (version_two ? "/memory.max" : "/memory.limit_in_bytes"));
    const auto usage = contents(folder + (version_two ? "/memory.current" : "/memory.usage_in_bytes"));
    if (!limit || !usage)
        return std::nullopt;
    return memory_left_of(first_line(*limit), first_line(*usage), contents(folder + "/memory.stat").value_or(""));
}

// The smallest limit of the group at `group` (under `base`) and of each of its parents.
std::optional<std::uint64_t> smallest_up_from(const std::string& base, std::string group, bool version_two,
                                              FolderLimit limit_of)
{
    std::optional<std::uint64_t> smallest;
    for (;;) {
        keep_smaller(smallest, limit_of(base + group, version_two));
        const auto slash = group.find_last_of('/');
        if (group.empty() || slash == std::string::npos)
            return smallest;
        group.erase(slash);
    }
}

bool has_controller(std::string_view controllers, std::string_view wanted)
{
    while (!controllers.empty()) {
        const auto comma = controllers.find(',');
        if (controllers.substr(0, comma) == wanted)
            return true;
        controllers = comma == std::string_view::npos ? std::string_view() : controllers.substr(comma + 1);
    }
    return false;
}

// The smallest limit over this process's groups: the v2 one, and the v1
// hierarchy of `controller`.
std::optional<std::uint64_t> smallest_in_groups(const std::string& root, std::string_view controller,
                                                FolderLimit limit_of)
{
    const std::string groups = contents(root + "/proc/self/cgroup").value_or("");
    std::optional<std::uint64_t> smallest;
    // Each line: hierarchy:controllers:path. An empty list of controllers is
    // the v2 hierarchy; a v1 one is mounted under the name of its controllers.
    for (std::string_view rest = groups; !rest.empty();) {
        const std::string line(first_line(rest));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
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
            keep_smaller(smallest, smallest_up_from(hierarchy, path, true, limit_of));
        } else if (has_controller(controllers, controller)) {
            hierarchy += '/';
            hierarchy += controllers;
            keep_smaller(smallest, smallest_up_from(hierarchy, path, false, limit_of));
        }
    }
    return smallest;
}

} // namespace

std::optional<unsigned> cpus_of_cpu_max(std::string_view cpu_max)
{
    const auto space = cpu_max.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    return cpus_of_quota(whole_number(cpu_max.substr(0, space)), whole_number(cpu_max.substr(space + 1)));
}

std::optional<unsigned> cpus_of_cfs(std::string_view quota, std::string_view period)
{
    return cpus_of_quota(whole_number(quota), whole_number(period));
}

std::optional<unsigned> cgroup_cpu_limit(const std::string& root)
{
    const auto cpus = smallest_in_groups(root, "cpu", cpu_limit_of);
    return cpus ? std::optional<unsigned>(static_cast<unsigned>(*cpus)) : std::nullopt;
}

std::optional<std::uint64_t> memory_left_of(std::string_view limit, std::string_view usage, std::string_view stat)
{
    // v1 says "no limit" with the largest multiple of the page size below 2^63.
    constexpr long long unlimited = 1LL << 62;
    const auto most = whole_number(limit);
    const auto used = whole_number(usage);
    if (!most || !used || *most < 0 || *most >= unlimited || *used < 0)
        return std::nullopt;
    // v1 has both, and its usage counts the children's cache too.
    const auto inactive = stat_value(stat, "inactive_file");
    const auto v1_inactive = stat_value(stat, "total_inactive_file");
    const long long cache = std::clamp(v1_inactive.value_or(inactive.value_or(0)), 0LL, *used);
    const long long taken = *used - cache;
    return static_cast<std::uint64_t>(taken < *most ? *most - taken : 0);
}

std::optional<std::uint64_t> cgroup_memory_left(const std::string& root)
{
    return smallest_in_groups(root, "memory", memory_left_in);
}
