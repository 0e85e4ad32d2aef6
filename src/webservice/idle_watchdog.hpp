// The idle watchdog: ends the service once the page has pinged and then fallen silent.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/basic_waitable_timer.hpp>
#include <chrono>
#include <functional>

#include "sys/awake_clock.hpp"
#include "webservice/control_endpoints.hpp"

namespace velandrix {

// Paces the watchdog's checks on the clock that stands still in sleep.
using WatchdogTicker = boost::asio::basic_waitable_timer<AwakeClock>;

struct WatchdogSettings {
    std::function<MonotonicTime()> now = AwakeClock::now;
    AwakeClock::duration period = std::chrono::seconds(30);
    AwakeClock::duration idleLimit = std::chrono::seconds(120);
};

// True once a ping was seen and more than `idleLimit` has passed since the last one.
bool idleExpired(const LivenessRecord::Copy& record, MonotonicTime now,
                 AwakeClock::duration idleLimit);

// Checks the record at every period of `ticker`, the first a period after the
// start, and calls `closeServer` and ends at the first check that finds it
// expired, or ended by other means. A wait of the ticker that is cancelled is
// checked at once.
boost::asio::awaitable<void> watchIdle(WatchdogTicker& ticker, LivenessRecord& liveness,
                                       std::function<void()> closeServer,
                                       WatchdogSettings settings);

// Ends the service at once, as an idle shutdown does: the record ends, and the
// watchdog, woken from its wait, closes the server. Safe from any thread.
void endNow(LivenessRecord& liveness, WatchdogTicker& ticker);

}  // namespace velandrix
