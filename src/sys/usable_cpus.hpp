// How many CPUs the process may run on, which a container, a CPU quota, an
// affinity mask or a job may hold well below the machine's count.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velandrix {

// One per platform: the CPUs the process may run on at once, the fewest of what
// each of the system's limits allows; 0 when none can be found.
unsigned usableCpus();

// The CPUs that a control group's cpu.max ("<quota> <period>" in microseconds)
// allows, rounded up: a quota of one and a half CPUs keeps two busy in part.
// Nothing for "max" (no limit) or for text that is no quota.
std::optional<unsigned> cpusInQuota(std::string_view cpuMax);

// The cpu.max files under `root` of the process's control group and of each
// group above it, up to the root, whose quotas all apply, from /proc/self/cgroup's text: its
// unified-hierarchy line ("0::/path"). None when there is no such line.
std::vector<std::string> cpuMaxFiles(std::string_view procSelfCgroup, const std::string& root);

}  // namespace velandrix
