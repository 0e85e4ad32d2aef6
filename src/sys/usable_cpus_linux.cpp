// Linux: the CPUs of the affinity mask that taskset or a container's cpuset
// gives, and the quota of the process's control group and those above it.
#include <fcntl.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "sys/file_reading.hpp"
#include "sys/unique_file.hpp"
#include "sys/usable_cpus.hpp"

namespace velandrix {

namespace {

constexpr int firstMaskSize = 1024;
constexpr int largestMaskSize = 1 << 20;
const std::string cgroupRoot = "/sys/fs/cgroup";
// Room for /proc/self/cgroup's lines and for a cpu.max.
constexpr std::size_t longestText = 16 * 1024;

struct FreeCpuSet {
    void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};

// The file's first bytes, or the empty text when it cannot be read. Read through
// a descriptor: the C++ streams would bring their locales into the executable.
std::string fileText(const std::string& path) {
    const UniqueFile fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return {};
    std::array<char, longestText> text;
    std::size_t filled = 0;
    while (filled < text.size()) {
        const std::int64_t got = readFileNext(fd.get(), text.data() + filled, text.size() - filled);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return std::string(text.data(), filled);
}

// The mask grows until it holds every CPU the kernel knows, so that a machine
// of more than 1024 CPUs is counted too.
unsigned cpusInAffinityMask() {
    for (int size = firstMaskSize; size <= largestMaskSize; size *= 2) {
        const std::unique_ptr<cpu_set_t, FreeCpuSet> mask(CPU_ALLOC(size));
        if (!mask) return 0;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        if (::sched_getaffinity(0, bytes, mask.get()) == 0) {
            return static_cast<unsigned>(CPU_COUNT_S(bytes, mask.get()));
        }
        if (errno != EINVAL) return 0;
    }
    return 0;
}

}  // namespace

unsigned usableCpus() {
    unsigned cpus = cpusInAffinityMask();
    for (const auto& file : cpuMaxFiles(fileText("/proc/self/cgroup"), cgroupRoot)) {
        if (const auto quota = cpusInQuota(fileText(file))) {
            cpus = cpus == 0 ? *quota : std::min(cpus, *quota);
        }
    }
    return cpus;
}

}  // namespace velandrix
