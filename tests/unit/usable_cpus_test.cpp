// The rules that turn the system's CPU limits into a count of serving threads.
#include <gtest/gtest.h>

#include "http/serving_threads.hpp"
#include "sys/usable_cpus.hpp"

namespace velandrix {
namespace {

TEST(UsableCpusTest, QuotasRoundUpToWholeCpus) {
    const std::vector<std::pair<std::string_view, std::optional<unsigned>>> cases = {
        {"max 100000", std::nullopt},
        {"max 100000\n", std::nullopt},
        {"100000 100000\n", 1},
        {"200000 100000", 2},
        {"150000 100000\n", 2},
        {"50000 100000", 1},
        {"1000 1000000", 1},
        {"1600000 100000", 16},
        {"0 100000", std::nullopt},
        {"100000 0", std::nullopt},
        {"100000", std::nullopt},
        {"", std::nullopt},
        {"-100000 100000", std::nullopt},
        {"100000 100000 1", std::nullopt},
        {"1e5 100000", std::nullopt},
    };
    for (const auto& [text, cpus] : cases) EXPECT_EQ(cpusInQuota(text), cpus) << text;
}

TEST(UsableCpusTest, TheGroupAndEachAboveItHaveAQuota) {
    const std::string root = "/sys/fs/cgroup";
    using Files = std::vector<std::string>;
    EXPECT_EQ(cpuMaxFiles("0::/user.slice/session-2.scope\n", root),
              (Files{"/sys/fs/cgroup/user.slice/session-2.scope/cpu.max",
                     "/sys/fs/cgroup/user.slice/cpu.max", "/sys/fs/cgroup/cpu.max"}));
    // Beside the lines of the older hierarchies, in any order.
    EXPECT_EQ(cpuMaxFiles("12:cpu,cpuacct:/docker/abc\n0::/docker/abc\n1:name=systemd:/x\n", root),
              (Files{"/sys/fs/cgroup/docker/abc/cpu.max", "/sys/fs/cgroup/docker/cpu.max",
                     "/sys/fs/cgroup/cpu.max"}));
    // Inside a container's own cgroup namespace its group is the root, which
    // holds the container's quota.
    EXPECT_EQ(cpuMaxFiles("0::/\n", root), Files{"/sys/fs/cgroup/cpu.max"});
    EXPECT_EQ(cpuMaxFiles("4:memory:/a\n1:cpu:/a\n", root), Files{});
    EXPECT_EQ(cpuMaxFiles("", root), Files{});
    EXPECT_EQ(cpuMaxFiles("0::relative\n", root), Files{});
}

TEST(UsableCpusTest, ServingThreadsAreTwoToFour) {
    const std::vector<std::pair<unsigned, unsigned>> cases = {{0, 2}, {1, 2}, {2, 2},  {3, 3},
                                                              {4, 4}, {5, 4}, {15, 4}, {2048, 4}};
    for (const auto& [cpus, threads] : cases)
        EXPECT_EQ(http::servingThreadsFor(cpus), threads) << cpus;
}

}  // namespace
}  // namespace velandrix
