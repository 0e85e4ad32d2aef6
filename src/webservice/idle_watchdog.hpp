// The idle watchdog: ends the service once the page has pinged and then fallen silent.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>

#include "webservice/control_endpoints.hpp"

namespace velandrix {

struct WatchdogSettings {
    std::function<MonotonicTime()> now = AwakeClock::now;
    AwakeClock::duration period = std::chrono::seconds(30);
    AwakeClock::duration idleLimit = std::chrono::seconds(120);
};

// True once a ping was seen and more than `idleLimit` has passed since the last one.
bool idleExpired(const LivenessRecord::Copy& record, MonotonicTime now,
                 AwakeClock::duration idleLimit);

// Checks the record at every period, the first a period after the start, and
// calls `closeServer` and ends at the first check that finds it expired.
boost::asio::awaitable<void> watchIdle(const LivenessRecord& liveness,
                                       std::function<void()> closeServer,
                                       WatchdogSettings settings);

}  // namespace velandrix
