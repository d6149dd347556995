/*
 * Turns the process's cgroup membership into a CPU count. A line of /proc/self/cgroup that is v2's
 * or names the cpu controller leads to a folder under /sys/fs/cgroup, and from there the walk goes
 * up through the parents, since a quota on a parent binds its children too. Whatever can't be
 * opened or parsed counts as no quota, so the result stays empty unless one was found. Of several,
 * the smallest wins.
 */
#include "cpu_quota.hpp"

#include <algorithm>
#include <charconv>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The whole text must be a number once trailing blanks are cut: "max", an empty text or a value
// too large for long long gives none, while "-1" passes and is turned down by cpus_of_quota.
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

// A quota of 150000 over a period of 100000 gives 1, plus 1 for the remainder: 2 CPUs.
std::optional<unsigned> cpus_of_quota(std::optional<long long> quota, std::optional<long long> period)
{
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    // Rounded up without quota + period - 1, which overflows for a quota near the largest value.
    const long long cpus = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    // The cap keeps a huge quotient within what unsigned can hold.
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

// An empty `limit` means no quota so far, so the first one found replaces it; an empty `found`
// changes nothing.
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
                keep_smaller(limit, cpus_of_cpu_max(first_line(*cpu_max)));
        } else {
            const auto quota = contents(folder + "/cpu.cfs_quota_us");
            const auto period = contents(folder + "/cpu.cfs_period_us");
            if (quota && period)
                keep_smaller(limit, cpus_of_cfs(first_line(*quota), first_line(*period)));
        }
        // For "/a/b" the folders read are base/a/b, base/a and base itself: this test comes after
        // the reading, so the emptied group still gets its turn.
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
        // Whole names are compared, so "cpu,cpuacct" matches but "cpuset" doesn't.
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
    return cpus_of_quota(whole_number(cpu_max.substr(0, space)), whole_number(cpu_max.substr(space + 1)));
}

std::optional<unsigned> cpus_of_cfs(std::string_view quota, std::string_view period)
{
    return cpus_of_quota(whole_number(quota), whole_number(period));
}

std::optional<unsigned> cgroup_cpu_limit(const std::string& root)
{
    const std::string groups = contents(root + "/proc/self/cgroup").value_or("");
    std::optional<unsigned> limit;
    // Each line: hierarchy:controllers:path. An empty list of controllers is
    // the v2 hierarchy; a v1 one is mounted under the name of its controllers.
    for (std::string_view rest = groups; !rest.empty();) {
        const std::string line(first_line(rest));
        // The last line may lack its newline, hence the min. Dropping the line before the
        // `continue` below keeps a malformed one from being read forever.
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        // With the root group as an empty path, its folder is read once, not a second time after
        // the slash is erased.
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
