// Raising the soft descriptor limit, and remembering the one the process was
// started with.
#include "sys/open_file_limit.hpp"

#include <algorithm>
#include <climits>

namespace velandrix {

namespace {

// Written once by the entry before any other thread starts.
std::optional<rlim_t> softLimitAtStart;

#ifdef OPEN_MAX
// macOS: 10240, far more than the launcher holds at once. Since macOS 12 the
// kernel takes any soft limit up to the hard one, "unlimited" included, where
// earlier versions refused more than OPEN_MAX; but it hands a process no more
// than kern.maxfilesperproc descriptors whatever the limit says, and a soft limit
// of "unlimited" would have code that sizes its work by the limit, a sweep of the
// descriptors or a table of them, expect INT_MAX. So the launcher stops here; a
// limit it was started with above it, as from a shell after `ulimit -n
// unlimited`, it keeps.
constexpr rlim_t softLimitCeiling = OPEN_MAX;
#else
constexpr rlim_t softLimitCeiling = RLIM_INFINITY;
#endif

}  // namespace

void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    softLimitAtStart = limit.rlim_cur;
    const rlim_t wanted = std::min(limit.rlim_max, softLimitCeiling);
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
