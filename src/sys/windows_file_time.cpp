// Ticks before 1970 give negative seconds, rounded down, so that the
// nanoseconds always lie between 0 and a second.
#include "sys/windows_file_time.hpp"

namespace velandrix {

namespace {

constexpr std::int64_t ticksPerSecond = 10'000'000;
// 369 years of 365 days and 89 leap days.
constexpr std::int64_t from1601To1970 = 11'644'473'600 * ticksPerSecond;

}  // namespace

timespec timeOfWindowsTicks(std::int64_t ticks) {
    // Subtracting first would overflow for the times nearest the lowest.
    std::int64_t seconds = ticks / ticksPerSecond - from1601To1970 / ticksPerSecond;
    std::int64_t rest = ticks % ticksPerSecond;
    if (rest < 0) {
        rest += ticksPerSecond;
        --seconds;
    }
    timespec converted{};
    converted.tv_sec = static_cast<time_t>(seconds);
    converted.tv_nsec = static_cast<long>(rest * 100);
    return converted;
}

}  // namespace velandrix
