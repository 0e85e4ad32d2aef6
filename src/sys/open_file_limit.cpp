// macOS refuses a soft limit above OPEN_MAX, even when the hard limit is "unlimited".
#include "sys/open_file_limit.hpp"

#include <algorithm>
#include <climits>

namespace velandrix {

namespace {

// Written once by the entry before any other thread starts.
std::optional<rlim_t> softLimitAtStart;

}  // namespace

void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    softLimitAtStart = limit.rlim_cur;
    rlim_t wanted = limit.rlim_max;
#ifdef OPEN_MAX
    wanted = std::min<rlim_t>(wanted, OPEN_MAX);
#endif
    if (limit.rlim_cur >= wanted) return;
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::optional<rlimit> openFileLimitAtStart() {
    rlimit limit{};
    if (!softLimitAtStart || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    limit.rlim_cur = std::min(*softLimitAtStart, limit.rlim_max);
    return limit;
}

}  // namespace velandrix
