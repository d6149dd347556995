// CPU quotas and memory limits read from cgroup files, as a container's
// runtime sets them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cgroup_limits_linux.hpp"

namespace {

// One row holds file text and the CPU count it must give. `period` picks the parser: null sends
// `quota` to cpus_of_cpu_max as a whole cpu.max line, anything else sends the pair to cpus_of_cfs.
// An empty `cpus` means no usable quota, which is not the same as a quota of few CPUs.
struct QuotaCase {
    const char* name;
    const char* quota;  // cpu.max, or v1's quota with `period`
    const char* period; // null: cpu.max
    std::optional<unsigned> cpus;
};

// GoogleTest finds this by argument-dependent lookup, so a failure names the row instead of
// dumping the bytes of its pointers.
void PrintTo(const QuotaCase& c, std::ostream* os) { *os << c.name; }

class Quota : public testing::TestWithParam<QuotaCase> {};

TEST_P(Quota, CountsAsCpusRoundedUp)
{
    const QuotaCase& c = GetParam();
    EXPECT_EQ(c.period == nullptr ? cpus_of_cpu_max(c.quota) : cpus_of_cfs(c.quota, c.period), c.cpus);
}

// Any started CPU counts whole: 150000/100000 is 1.5 and gives 2, 5000/100000 is 0.05 and gives 1,
// never 0. The two largest rows guard the arithmetic: 2^63-1 over 100000 is far beyond an unsigned
// and must come out as 2^20, and with an equal period the answer is 1, though quota plus period no
// longer fits a signed 64-bit number.
INSTANTIATE_TEST_SUITE_P(Formats, Quota,
                         testing::Values(QuotaCase{"TwoCpus", "200000 100000\n", nullptr, 2U},
                                         QuotaCase{"PartRoundedUp", "150000 100000\n", nullptr, 2U},
                                         QuotaCase{"LessThanOne", "5000 100000", nullptr, 1U},
                                         QuotaCase{"NoQuota", "max 100000\n", nullptr, std::nullopt},
                                         QuotaCase{"NoPeriod", "200000\n", nullptr, std::nullopt},
                                         QuotaCase{"Empty", "", nullptr, std::nullopt},
                                         QuotaCase{"NotANumber", "2e5 100000", nullptr, std::nullopt},
                                         QuotaCase{"ZeroPeriod", "200000 0", nullptr, std::nullopt},
                                         QuotaCase{"VersionOneTwoAndAHalf", "250000\n", "100000\n", 3U},
                                         QuotaCase{"VersionOneNoQuota", "-1\n", "100000\n", std::nullopt},
                                         QuotaCase{"VersionOneJunk", "lots\n", "100000\n", std::nullopt},
                                         QuotaCase{"LargestQuota", "9223372036854775807 100000", nullptr, 1U << 20},
                                         QuotaCase{"LargestQuotaAndPeriod", "9223372036854775807 9223372036854775807",
                                                   nullptr, 1U}),
                         [](const testing::TestParamInfo<QuotaCase>& param) { return std::string(param.param.name); });

// The three strings are the contents of the limit, usage and statistics files. In `left`, 0 means
// that the limit is used up, while nullopt means that no limit could be established.
struct MemoryCase {
    const char* name;
    const char* limit;
    const char* usage;
    const char* stat;
    std::optional<std::uint64_t> left;
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class MemoryLeft : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryLeft, IsTheLimitLessWhatIsUsedButTheInactiveCache)
{
    const MemoryCase& c = GetParam();
    EXPECT_EQ(memory_left_of(c.limit, c.usage, c.stat), c.left);
}

// Inactive file cache counts as free: with 100000000 used, 50000000 of it such cache, 300000000 -
// (100000000 - 50000000) leaves 250000000. Where total_inactive_file is present it wins over
// inactive_file, hence 230000000 and not 200001000. Neither subtraction may wrap: cache above
// usage leaves the whole limit, usage above the limit leaves 0. The version 1 value
// 9223372036854771712 is 2^63 - 4096, the kernel's way to say unlimited with 4 KiB pages.
INSTANTIATE_TEST_SUITE_P(
    Formats, MemoryLeft,
    testing::Values(MemoryCase{"NoCache", "300000000\n", "100000000\n", "", 200000000U},
                    MemoryCase{"CacheLeftOut", "300000000\n", "100000000\n",
                               "anon 40000000\nfile 60000000\ninactive_file 50000000\nactive_file 10000000\n",
                               250000000U},
                    MemoryCase{"VersionOneTotalCache", "300000000", "100000000",
                               "inactive_file 1000\ntotal_inactive_file 30000000\n", 230000000U},
                    MemoryCase{"CacheAboveUsage", "300000000", "100000000", "inactive_file 900000000\n", 300000000U},
                    MemoryCase{"UsagePastTheLimit", "100000000", "120000000", "", 0U},
                    MemoryCase{"NoLimit", "max\n", "100000000\n", "", std::nullopt},
                    MemoryCase{"VersionOneNoLimit", "9223372036854771712\n", "100000000\n", "", std::nullopt},
                    MemoryCase{"NotANumber", "lots", "100000000", "", std::nullopt},
                    MemoryCase{"NoUsage", "300000000", "", "", std::nullopt},
                    MemoryCase{"MalformedStatLineAmongGood", "300000000", "100000000",
                               "inactive_filex 5\ninactive_file\ninactive_file 50000000\n", 250000000U}),
    [](const testing::TestParamInfo<MemoryCase>& param) { return std::string(param.param.name); });

// A system's files in miniature, under a folder of the test's own.
class CgroupTree : public testing::Test {
protected:
    // The folder carries the test's name, so tests run side by side do not share files. It is
    // cleared first because a run that was cut short never reached TearDown, and a leftover file
    // would upset the tests of missing ones.
    void SetUp() override
    {
        root_ = std::filesystem::path(testing::TempDir()) /
                ("cgroup_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Makes the folders on the way and replaces a file already there, which lets a test change its
    // system step by step. The stream is a temporary, closed at the end of its statement, so the
    // text is on disk before the next read.
    void write(const std::string& path, const std::string& text) const
    {
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // The root goes in front of the system paths, so the code under test reads proc/self/cgroup
    // and sys/fs/cgroup from this tree and not from the machine running the test.
    [[nodiscard]] std::optional<unsigned> limit() const { return cgroup_cpu_limit(root_.string()); }
    [[nodiscard]] std::optional<std::uint64_t> memory() const { return cgroup_memory_left(root_.string()); }

    std::filesystem::path root_;
};

TEST_F(CgroupTree, VersionTwoTakesTheSmallestQuotaOfTheGroupAndItsParents)
{
    // The group itself has no quota, its parent allows 3 CPUs and the top 8. The walk must neither
    // stop at the first "max" nor let the top's larger figure replace the smaller one.
    write("proc/self/cgroup", "0::/user.slice/app\n");
    write("sys/fs/cgroup/user.slice/app/cpu.max", "max 100000\n");
    write("sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n");
    write("sys/fs/cgroup/cpu.max", "800000 100000\n");
    EXPECT_EQ(limit(), 3U);
}

TEST_F(CgroupTree, VersionOneReadsTheCpuController)
{
    // The controller list "cpu,cpuacct" is also the folder's name, so it has to be matched by one
    // of its parts but used whole in the path. The lines around it must not divert the search.
    write("proc/self/cgroup", "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n0::/\n");
    write("sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "200000\n");
    write("sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(limit(), 2U);
}

TEST_F(CgroupTree, NoQuotaWhereTheFilesSayNoneOrAreMissing)
{
    EXPECT_EQ(limit(), std::nullopt) << "no /proc/self/cgroup";
    write("proc/self/cgroup", "0::/app\n");
    EXPECT_EQ(limit(), std::nullopt) << "no cpu.max";
    write("sys/fs/cgroup/app/cpu.max", "max 100000\n");
    EXPECT_EQ(limit(), std::nullopt) << "max";
    // This replaces the version 2 line. cpuset stands before cpu because its name merely begins
    // with the one sought.
    write("proc/self/cgroup", "3:cpuset:/app\n1:cpu:/app\n");
    write("sys/fs/cgroup/cpu/app/cpu.cfs_quota_us", "-1\n");
    EXPECT_EQ(limit(), std::nullopt) << "v1 without its period, then -1";
    write("sys/fs/cgroup/cpu/app/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(limit(), std::nullopt) << "v1 -1";
}

// A parent's limit holds under a child's "max"; the tightest of the groups counts.
TEST_F(CgroupTree, VersionTwoMemoryTakesTheLeastLeftOfTheGroupAndItsParents)
{
    // The group's "max" sets no bound, so its parent decides: 300000000 - (120000000 - 20000000)
    // is 200000000.
    write("proc/self/cgroup", "0::/user.slice/app\n");
    write("sys/fs/cgroup/user.slice/app/memory.max", "max\n");
    write("sys/fs/cgroup/user.slice/app/memory.current", "10000000\n");
    write("sys/fs/cgroup/user.slice/memory.max", "300000000\n");
    write("sys/fs/cgroup/user.slice/memory.current", "120000000\n");
    write("sys/fs/cgroup/user.slice/memory.stat", "inactive_file 20000000\n");
    EXPECT_EQ(memory(), 200000000U);
    // Now the group's own limit is the tighter: 50000000 - 10000000 leaves 40000000, below the
    // parent's 200000000. It has no memory.stat, which counts as no cache.
    write("sys/fs/cgroup/user.slice/app/memory.max", "50000000\n");
    EXPECT_EQ(memory(), 40000000U);
}

TEST_F(CgroupTree, VersionOneMemoryReadsTheMemoryController)
{
    // The memory line comes second here, after the cpu one. The top's unlimited value must not
    // hide the group's 100000000 - 30000000.
    write("proc/self/cgroup", "4:cpu,cpuacct:/docker/abc\n12:memory:/docker/abc\n0::/\n");
    write("sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "100000000\n");
    write("sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes", "30000000\n");
    write("sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");
    write("sys/fs/cgroup/memory/memory.usage_in_bytes", "900000000\n");
    EXPECT_EQ(memory(), 70000000U);
}

// A container whose own group is its root: the files stand at the top.
TEST_F(CgroupTree, AGroupAtTheRootIsReadThere)
{
    write("proc/self/cgroup", "0::/\n");
    write("sys/fs/cgroup/memory.max", "64000000\n");
    write("sys/fs/cgroup/memory.current", "4000000\n");
    write("sys/fs/cgroup/cpu.max", "200000 100000\n");
    EXPECT_EQ(memory(), 60000000U);
    EXPECT_EQ(limit(), 2U);
}

// A line of /proc/self/cgroup that is not one (no colons, one colon) is
// passed over; the good lines around it still count.
TEST_F(CgroupTree, AMalformedLineAmongGoodOnesIsPassedOver)
{
    // The two good lines are of different versions, so the CPU quota comes from the version 1 tree
    // and the memory limit from the version 2 one. "7:memory" names a controller but no path, and
    // must not keep memory from being looked up through the "0::" line.
    write("proc/self/cgroup", "4:cpu:/app\nrubbish\n7:memory\n0::/app\n");
    write("sys/fs/cgroup/cpu/app/cpu.cfs_quota_us", "300000\n");
    write("sys/fs/cgroup/cpu/app/cpu.cfs_period_us", "100000\n");
    write("sys/fs/cgroup/app/memory.max", "50000000\n");
    write("sys/fs/cgroup/app/memory.current", "20000000\n");
    EXPECT_EQ(limit(), 3U);
    EXPECT_EQ(memory(), 30000000U);
}

TEST_F(CgroupTree, NoMemoryLimitWhereTheFilesSayNoneOrAreMissing)
{
    EXPECT_EQ(memory(), std::nullopt) << "no /proc/self/cgroup";
    write("proc/self/cgroup", "0::/app\n");
    EXPECT_EQ(memory(), std::nullopt) << "no memory.max";
    // Usage is given as well, so it is the word "max" alone that leaves the answer empty.
    write("sys/fs/cgroup/app/memory.max", "max\n");
    write("sys/fs/cgroup/app/memory.current", "1000\n");
    EXPECT_EQ(memory(), std::nullopt) << "max";
}

} // namespace
