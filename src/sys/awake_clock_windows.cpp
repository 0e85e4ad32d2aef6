// The unbiased interrupt time leaves out the time spent in sleep and
// hibernation; the performance counter, and so the standard steady clock, count it.
#include <windows.h>
// After windows.h, which realtimeapiset.h needs.
#include <realtimeapiset.h>

#include "sys/awake_clock.hpp"

namespace velandrix {

AwakeClock::time_point AwakeClock::now() noexcept {
    ULONGLONG ticks = 0;  // 100 ns each
    ::QueryUnbiasedInterruptTime(&ticks);
    return time_point(std::chrono::nanoseconds(static_cast<rep>(ticks) * 100));
}

}  // namespace velandrix
