// macOS refuses a soft limit above OPEN_MAX, even when the hard limit is "unlimited".
#include "sys/open_file_limit.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <climits>

namespace velandrix {

void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    rlim_t wanted = limit.rlim_max;
#ifdef OPEN_MAX
    wanted = std::min<rlim_t>(wanted, OPEN_MAX);
#endif
    if (limit.rlim_cur >= wanted) return;
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace velandrix
