// A monotonic clock that stands still while the machine sleeps. The idle
// watchdog measures the page's silence on it: a closed laptop lid is no
// silence of the page, yet the standard steady clock counts it on macOS.
#pragma once

#include <chrono>

namespace velandrix {

struct AwakeClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<AwakeClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

}  // namespace velandrix
