// Control groups' CPU limits read from their files' text: the rules alone, tested on
// every platform, for the Linux calls that read the files.
#include "sys/usable_cpus.hpp"

#include <charconv>
#include <cstdint>

namespace velandrix {

namespace {

constexpr std::string_view unifiedPrefix = "0::";

std::optional<std::uint64_t> numberAt(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view withoutLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The path of the unified hierarchy's line, without its line end.
std::optional<std::string_view> unifiedGroup(std::string_view procSelfCgroup) {
    while (!procSelfCgroup.empty()) {
        const auto end = procSelfCgroup.find('\n');
        const auto line = procSelfCgroup.substr(0, end);
        if (line.starts_with(unifiedPrefix)) return line.substr(unifiedPrefix.size());
        if (end == std::string_view::npos) break;
        procSelfCgroup.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<unsigned> cpusInQuota(std::string_view cpuMax) {
    cpuMax = withoutLineEnd(cpuMax);
    const auto space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto quota = numberAt(cpuMax.substr(0, space));
    const auto period = numberAt(cpuMax.substr(space + 1));
    if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
    return static_cast<unsigned>((*quota + *period - 1) / *period);
}

std::vector<std::string> cpuMaxFiles(std::string_view procSelfCgroup, const std::string& root) {
    const auto group = unifiedGroup(procSelfCgroup);
    if (!group || !group->starts_with('/')) return {};
    std::vector<std::string> files;
    for (std::string path(*group); path.size() > 1; path.resize(path.rfind('/'))) {
        files.push_back(root + path + "/cpu.max");
    }
    // Inside a container's own cgroup namespace its group is the root, whose
    // cpu.max holds the container's quota; the machine's own root has none.
    files.push_back(root + "/cpu.max");
    return files;
}

}  // namespace velandrix
