// The watchdog's ticker keeps its own schedule: each tick is due a whole period
// after the previous one was due, so checks do not drift later over the hours.
// Both the ticks and the page's silence are measured on the clock that stands
// still while the machine sleeps. The ticker belongs to the caller, so that an
// end decided elsewhere does not wait for the next tick: the serving threads
// return only once the watchdog has stopped waiting.
#include "webservice/idle_watchdog.hpp"

#include <boost/asio/post.hpp>

#include "http/completion.hpp"

namespace velandrix {

bool idleExpired(const LivenessRecord::Copy& record, MonotonicTime now,
                 AwakeClock::duration idleLimit) {
    return record.pingSeen && now - record.lastPing > idleLimit;
}

boost::asio::awaitable<void> watchIdle(WatchdogTicker& ticker, LivenessRecord& liveness,
                                       std::function<void()> closeServer,
                                       WatchdogSettings settings) {
    auto due = AwakeClock::now();
    for (;;) {
        due += settings.period;
        ticker.expires_at(due);
        co_await ticker.async_wait(awaitTuple);
        if (liveness.endIf([&settings](const LivenessRecord::Copy& record) {
                return idleExpired(record, settings.now(), settings.idleLimit);
            })) {
            closeServer();
            co_return;
        }
    }
}

void endNow(LivenessRecord& liveness, WatchdogTicker& ticker) {
    liveness.end();
    boost::asio::post(ticker.get_executor(), [&ticker] { ticker.cancel(); });
}

}  // namespace velandrix
