// The watchdog's ticker keeps its own schedule: each tick is due a whole period
// after the previous one was due, so checks do not drift later over the hours.
// Both the ticks and the page's silence are measured on the clock that stands
// still while the machine sleeps.
#include "webservice/idle_watchdog.hpp"

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace velandrix {

bool idleExpired(const LivenessRecord::Copy& record, MonotonicTime now,
                 AwakeClock::duration idleLimit) {
    return record.pingSeen && now - record.lastPing > idleLimit;
}

boost::asio::awaitable<void> watchIdle(const LivenessRecord& liveness,
                                       std::function<void()> closeServer,
                                       WatchdogSettings settings) {
    boost::asio::basic_waitable_timer<AwakeClock> ticker(co_await boost::asio::this_coro::executor);
    auto due = AwakeClock::now();
    for (;;) {
        due += settings.period;
        ticker.expires_at(due);
        co_await ticker.async_wait(boost::asio::use_awaitable);
        if (idleExpired(liveness.copy(), settings.now(), settings.idleLimit)) {
            closeServer();
            co_return;
        }
    }
}

}  // namespace velandrix
