#pragma once

#include <optional>
#include <string>
#include <string_view>

// A cgroup's CPU quota counted as CPUs, the way container-aware runtimes
// count it: the quota over its period, rounded up. None where there is no
// quota ("max", -1), or the text is not one.

// cgroup v2's cpu.max: "QUOTA PERIOD" or "max PERIOD".
std::optional<unsigned> cpus_of_cpu_max(std::string_view cpu_max);

// cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us.
std::optional<unsigned> cpus_of_cfs(std::string_view quota, std::string_view period);

// The smallest quota of this process's cgroups and their parents, read
// from /proc/self/cgroup and /sys/fs/cgroup under `root` ("" for the
// system's own; a sample tree in the tests).
std::optional<unsigned> cgroup_cpu_limit(const std::string& root);
