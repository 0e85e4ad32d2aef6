// The awake clock, which must not count the time the machine sleeps. A machine
// that never sleeps cannot show a sleep, but a time namespace can: in it the
// boot clock, which counts sleep, runs a day ahead of the monotonic clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "sys/awake_clock.hpp"

namespace velandrix {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

nanoseconds reading(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return std::chrono::seconds(t.tv_sec) + nanoseconds(t.tv_nsec);
}

// How far the awake clock and the boot clock stand from the monotonic clock.
struct Readings {
    nanoseconds awakeAhead{}, bootAhead{};
};

// In a child that has slept a day, as far as its clocks can tell: a time
// namespace whose boot clock is a day ahead. A process enters a new time
// namespace only when it is made, hence the grandchild.
void readAfterADaysSleep(int into) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWTIME) != 0) ::_exit(2);
    const int offsets = ::open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
    const char day[] = "boottime 86400 0";
    if (offsets < 0 || ::write(offsets, day, std::strlen(day)) < 0) ::_exit(2);
    ::close(offsets);
    const pid_t reader = ::fork();
    if (reader == 0) {
        const auto monotonic = reading(CLOCK_MONOTONIC);
        const Readings r{AwakeClock::now().time_since_epoch() - monotonic,
                         reading(CLOCK_BOOTTIME) - monotonic};
        ::_exit(::write(into, &r, sizeof r) == sizeof r ? 0 : 2);
    }
    int status = 0;
    ::waitpid(reader, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
}

TEST(AwakeClockTest, ReadsTheMonotonicClockThatSleepStops) {
    const auto before = reading(CLOCK_MONOTONIC);
    const auto awake = AwakeClock::now().time_since_epoch();
    const auto after = reading(CLOCK_MONOTONIC);
    EXPECT_LE(before, awake);
    EXPECT_LE(awake, after);
}

// ThreadSanitizer's runtime leaves even a forked child unable to enter a new
// user namespace; the other builds run this test.
#if defined(__SANITIZE_THREAD__)
constexpr bool underThreadSanitizer = true;
#elif defined(__has_feature)
constexpr bool underThreadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool underThreadSanitizer = false;
#endif

TEST(AwakeClockTest, ADaysSleepDoesNotCount) {
    if (!std::filesystem::exists("/proc/self/ns/time")) GTEST_SKIP() << "no time namespaces";
    if (underThreadSanitizer) GTEST_SKIP() << "no new user namespace under ThreadSanitizer";
    int channel[2];
    ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) readAfterADaysSleep(channel[1]);
    ::close(channel[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Readings r;
    const bool read = ::read(channel[0], &r, sizeof r) == sizeof r;
    ::close(channel[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && read)
        << "cannot make a time namespace";
    ASSERT_GT(r.bootAhead, 23h);
    EXPECT_LT(std::chrono::abs(r.awakeAhead), 1h);
}

}  // namespace
}  // namespace velandrix
