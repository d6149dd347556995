#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The limits a Linux cgroup (a container's, say) sets on this process,
// read from /proc/self/cgroup and /sys/fs/cgroup under `root` ("" for the
// system's own; a sample tree in the tests), for v2 and v1 hierarchies.
// A limit holds for the group and all its parents: the tightest counts.

// A CPU quota counted as CPUs, the way container-aware runtimes count it:
// the quota over its period, rounded up. None where there is no quota
// ("max", -1), or the text is not one.

// cgroup v2's cpu.max: "QUOTA PERIOD" or "max PERIOD".
std::optional<unsigned> cpus_of_cpu_max(std::string_view cpu_max);

// cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us.
std::optional<unsigned> cpus_of_cfs(std::string_view quota, std::string_view period);

// The smallest quota of this process's cgroups and their parents.
std::optional<unsigned> cgroup_cpu_limit(const std::string& root);

// Bytes a group may still take before the kernel reclaims or kills: its
// limit (v2 memory.max, v1 memory.limit_in_bytes) less its usage (v2
// memory.current, v1 memory.usage_in_bytes), where the usage leaves out
// the inactive file cache that the memory.stat text names (v2
// inactive_file, v1 total_inactive_file), which the kernel drops first. 0
// where the usage is past the limit; none where there is no limit ("max",
// or v1's value of 2^62 and up) or a text is not a number.
std::optional<std::uint64_t> memory_left_of(std::string_view limit, std::string_view usage, std::string_view stat);

// The least memory left in this process's cgroups and their parents.
std::optional<std::uint64_t> cgroup_memory_left(const std::string& root);
