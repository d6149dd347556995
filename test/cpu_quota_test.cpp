// CPU quotas read from cgroup files, as a container's runtime sets them.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cpu_quota.hpp"

namespace {

// One row of the table: the text of the quota files and the CPU count it must give, nullopt where
// it sets no usable limit.
struct QuotaCase {
    const char* name;
    const char* quota;  // cpu.max, or v1's quota with `period`
    const char* period; // null: cpu.max
    std::optional<unsigned> cpus;
};

// GoogleTest finds this by argument type and shows the name when a case fails, instead of the
// struct's raw bytes.
void PrintTo(const QuotaCase& c, std::ostream* os) { *os << c.name; }

class Quota : public testing::TestWithParam<QuotaCase> {};

TEST_P(Quota, CountsAsCpusRoundedUp)
{
    const QuotaCase& c = GetParam();
    // Both sides are optionals, so a count of 0 would not pass for nullopt.
    EXPECT_EQ(c.period == nullptr ? cpus_of_cpu_max(c.quota) : cpus_of_cfs(c.quota, c.period), c.cpus);
}

// The quota is divided by the period and rounded up: 150000 / 100000 = 1.5 gives 2, and 5000 /
// 100000 = 0.05 gives 1. The largest quota over 100000 is about 9.2e13, too many for a 32-bit
// unsigned, and 1 << 20 is expected. With both at the largest, adding period - 1 before dividing
// would overflow a signed 64-bit integer. The names become test names, so they must be unique and
// hold no spaces or dashes.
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

// A system's files in miniature, under a folder of the test's own.
class CgroupTree : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps tests that run side by side out of each other's folders; removing
        // the folder first clears what an aborted run left.
        root_ = std::filesystem::path(testing::TempDir()) /
                ("cgroup_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    void write(const std::string& path, const std::string& text) const
    {
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream truncates an earlier file and closes at the end of the statement,
        // so limit() reads the new text whole.
        std::ofstream(file) << text;
    }
    [[nodiscard]] std::optional<unsigned> limit() const { return cgroup_cpu_limit(root_.string()); }

    std::filesystem::path root_;
};

TEST_F(CgroupTree, VersionTwoTakesTheSmallestQuotaOfTheGroupAndItsParents)
{
    write("proc/self/cgroup", "0::/user.slice/app\n");
    // The group itself sets no limit, its parent 3 CPUs and the root 8: the smallest wins.
    write("sys/fs/cgroup/user.slice/app/cpu.max", "max 100000\n");
    write("sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n");
    write("sys/fs/cgroup/cpu.max", "800000 100000\n");
    EXPECT_EQ(limit(), 3U);
}

TEST_F(CgroupTree, VersionOneReadsTheCpuController)
{
    // The controller is one name in a comma-separated list, while the folder bears the whole list.
    write("proc/self/cgroup", "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n0::/\n");
    write("sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "200000\n");
    write("sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(limit(), 2U);
}

TEST_F(CgroupTree, NoQuotaWhereTheFilesSayNoneOrAreMissing)
{
    // Each step keeps the files of the steps before it, so their order matters.
    EXPECT_EQ(limit(), std::nullopt) << "no /proc/self/cgroup";
    write("proc/self/cgroup", "0::/app\n");
    EXPECT_EQ(limit(), std::nullopt) << "no cpu.max";
    write("sys/fs/cgroup/app/cpu.max", "max 100000\n");
    EXPECT_EQ(limit(), std::nullopt) << "max";
    // Replaces the version 2 line; cpuset comes first and must not be taken for cpu.
    write("proc/self/cgroup", "3:cpuset:/app\n1:cpu:/app\n");
    write("sys/fs/cgroup/cpu/app/cpu.cfs_quota_us", "-1\n");
    EXPECT_EQ(limit(), std::nullopt) << "v1 without its period, then -1";
    write("sys/fs/cgroup/cpu/app/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(limit(), std::nullopt) << "v1 -1";
}

} // namespace
