// Windows' file times in seconds from 1970, before it as after it.
#include <gtest/gtest.h>

#include <limits>

#include "sys/windows_file_time.hpp"

namespace velandrix {
namespace {

constexpr std::int64_t ticksPerSecond = 10'000'000;
constexpr std::int64_t epochTicks = 116'444'736'000'000'000;

TEST(WindowsFileTimeTest, TicksBecomeSecondsAndNanosecondsOnEitherSideOf1970) {
    struct Case {
        std::int64_t ticks;
        std::int64_t seconds;
        long nanoseconds;
    };
    const Case cases[] = {
        {epochTicks, 0, 0},
        {epochTicks + 1, 0, 100},
        {epochTicks - 1, -1, 999'999'900},
        {epochTicks + 784'111'777 * ticksPerSecond + 5, 784'111'777, 500},  // 1994-11-06 08:49:37
        {epochTicks - 86'400 * ticksPerSecond, -86'400, 0},                 // 1969-12-31 00:00:00
        {epochTicks - 86'400 * ticksPerSecond - 3, -86'401, 999'999'700},
        {0, -11'644'473'600, 0},  // 1601-01-01
        {-1, -11'644'473'601, 999'999'900},
        {std::numeric_limits<std::int64_t>::max(), 910'692'730'085, 477'580'700},
        {std::numeric_limits<std::int64_t>::min(), -933'981'677'286, 522'419'200},
    };
    for (const auto& c : cases) {
        const timespec converted = timeOfWindowsTicks(c.ticks);
        EXPECT_EQ(converted.tv_sec, c.seconds) << c.ticks;
        EXPECT_EQ(converted.tv_nsec, c.nanoseconds) << c.ticks;
    }
}

}  // namespace
}  // namespace velandrix
