// CLOCK_MONOTONIC stops during suspend on Linux; on macOS only CLOCK_UPTIME_RAW does.
#include "sys/awake_clock.hpp"

#include <time.h>

namespace velandrix {

AwakeClock::time_point AwakeClock::now() noexcept {
#ifdef CLOCK_UPTIME_RAW
    constexpr clockid_t source = CLOCK_UPTIME_RAW;
#else
    constexpr clockid_t source = CLOCK_MONOTONIC;
#endif
    timespec reading{};
    ::clock_gettime(source, &reading);
    return time_point(std::chrono::seconds(reading.tv_sec) +
                      std::chrono::nanoseconds(reading.tv_nsec));
}

}  // namespace velandrix
