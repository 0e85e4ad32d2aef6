// The idle watchdog's decisions, on a fake clock with a short real period.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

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

// Runs the watchdog on a clock that moves 30 s on at every check, and tells at
// which check it closed the server (0: not within `checks`).
int closingCheck(LivenessRecord& liveness, int checks) {
    boost::asio::io_context ioc;
    int calls = 0;
    int closedAt = 0;
    WatchdogSettings settings{[&] {
                                  if (++calls == checks) ioc.stop();
                                  return start + calls * 30s;
                              },
                              1ms, 120s};
    boost::asio::co_spawn(ioc,
                          watchIdle(
                              liveness, [&] { closedAt = calls; }, settings),
                          boost::asio::detached);
    ioc.run();
    return closedAt;
}

TEST(IdleWatchdogTest, OnePingThenSilenceClosesAtTheFirstCheckPastTheLimit) {
    LivenessRecord liveness;
    liveness.recordPing(start + 1s);
    // Checks at 30, 60, 90 and 120 s keep the server; the one at 150 s closes it.
    EXPECT_EQ(closingCheck(liveness, 100), 5);
}

TEST(IdleWatchdogTest, NeverClosesBeforeTheFirstPing) {
    LivenessRecord liveness;
    EXPECT_EQ(closingCheck(liveness, 200), 0);
}

TEST(IdleWatchdogTest, RegularPingsKeepTheServiceAlive) {
    LivenessRecord liveness;
    liveness.recordPing(start + 10000s);
    EXPECT_EQ(closingCheck(liveness, 300), 0);
}

}  // namespace
}  // namespace velandrix
