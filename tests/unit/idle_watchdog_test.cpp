// The idle watchdog's decisions, on a fake clock with a short real period.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <functional>

#include "webservice/idle_watchdog.hpp"

namespace velandrix {
namespace {

using namespace std::chrono_literals;

const MonotonicTime start{};

TEST(IdleWatchdogTest, ExpiresOnlyStrictlyAfterTheLimitOnceAPingWasSeen) {
    struct Case {
        bool pingSeen;
        std::chrono::nanoseconds sincePing;
        bool expired;
    };
    const Case cases[] = {
        {false, 10000s, false},   {true, 0s, false},  {true, 120s, false},
        {true, 120s + 1ns, true}, {true, 149s, true},
    };
    for (const auto& c : cases) {
        const LivenessRecord::Copy record{start, c.pingSeen};
        EXPECT_EQ(idleExpired(record, start + c.sincePing, 120s), c.expired)
            << c.pingSeen << " " << c.sincePing.count();
    }
}

// Runs the watchdog, with the launcher's idle limit, on a clock that reads
// `reading(n)` at the n-th check, and tells at which check it closed the server
// (0: not within `checks`).
int closingCheck(
    LivenessRecord& liveness, int checks,
    std::function<MonotonicTime(int)> reading = [](int n) { return start + n * 30s; }) {
    boost::asio::io_context ioc;
    int calls = 0;
    int closedAt = 0;
    WatchdogSettings settings;
    settings.now = [&] {
        if (++calls == checks) ioc.stop();
        return reading(calls);
    };
    settings.period = 1ms;
    WatchdogTicker ticker(ioc);
    boost::asio::co_spawn(ioc,
                          watchIdle(
                              ticker, liveness, [&] { closedAt = calls; }, settings),
                          boost::asio::detached);
    ioc.run();
    return closedAt;
}

TEST(IdleWatchdogTest, OnePingThenSilenceClosesAtTheFirstCheckPastTheLimit) {
    LivenessRecord liveness;
    liveness.recordPing(start + 1s);
    // Checks at 30, 60, 90 and 120 s keep the server; the one at 150 s closes it.
    EXPECT_EQ(closingCheck(liveness, 100), 5);
    // So it does when it finds only half a second more than two minutes of silence.
    LivenessRecord late;
    late.recordPing(start + 29500ms);
    EXPECT_EQ(closingCheck(late, 100), 5);
}

// Between checks the watchdog waits on its ticker: within a short while of a long
// period it makes no check at all, however busy the machine.
TEST(IdleWatchdogTest, ACheckWaitsForItsPeriod) {
    boost::asio::io_context ioc;
    LivenessRecord liveness;
    int checks = 0;
    WatchdogSettings settings;
    settings.now = [&] {
        ++checks;
        return start;
    };
    settings.period = 1h;
    WatchdogTicker ticker(ioc);
    boost::asio::co_spawn(ioc,
                          watchIdle(
                              ticker, liveness, [] {}, settings),
                          boost::asio::detached);
    ioc.run_for(200ms);
    EXPECT_EQ(checks, 0);
}

TEST(IdleWatchdogTest, NeverClosesBeforeTheFirstPing) {
    LivenessRecord liveness;
    EXPECT_EQ(closingCheck(liveness, 200), 0);
}

// The desktop's quit ends the service at once: the serving threads return only
// once the watchdog has stopped waiting, so it must not wait for its next check.
TEST(IdleWatchdogTest, EndingTheServiceClosesTheServerWithoutWaitingForACheck) {
    boost::asio::io_context ioc;
    LivenessRecord liveness;
    WatchdogTicker ticker(ioc);
    int closed = 0;
    boost::asio::co_spawn(
        ioc, watchIdle(ticker, liveness, [&] { ++closed; }, {AwakeClock::now, 24h, 120s}),
        boost::asio::detached);
    endNow(liveness, ticker);
    ioc.poll();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ioc.stopped());
}

TEST(IdleWatchdogTest, RegularPingsKeepTheServiceAlive) {
    LivenessRecord liveness;
    liveness.recordPing(start + 10000s);
    EXPECT_EQ(closingCheck(liveness, 300), 0);
}

}  // namespace
}  // namespace velandrix

namespace velandrix {
namespace {

// A lid closed for three hours after the third check. On the clock that stands
// still in sleep the checks go on from where they were, and the page's silence
// counts only awake time; a clock that counted the sleep would close the server
// under the open page at the first check after waking.
TEST(IdleWatchdogTest, TimeAsleepIsNoSilence) {
    const auto awake = [](int n) { return start + n * 30s; };
    const auto countingSleep = [](int n) { return start + n * 30s + (n > 3 ? 3h : 0h); };
    // Each run on a record of its own: a record the watchdog has ended stays ended.
    const auto closingCheckAfterPingAt80s = [](std::function<MonotonicTime(int)> clock) {
        LivenessRecord liveness;
        liveness.recordPing(start + 80s);
        return closingCheck(liveness, 100, clock);
    };
    EXPECT_EQ(closingCheckAfterPingAt80s(awake), 7);
    EXPECT_EQ(closingCheckAfterPingAt80s(countingSleep), 4);
    // And the watchdog reads that clock unless a test gives it another.
    const WatchdogSettings defaults;
    const auto* clock = defaults.now.target<MonotonicTime (*)() noexcept>();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(*clock, &AwakeClock::now);
}

}  // namespace
}  // namespace velandrix
