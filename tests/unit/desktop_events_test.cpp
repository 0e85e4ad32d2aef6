// The desktop's reopen on a running service and on one that has ended, on
// recorded starts.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "launcher/desktop_events.hpp"
#include "webservice/idle_watchdog.hpp"

namespace velandrix {
namespace {

using namespace std::chrono_literals;
using Arguments = std::vector<std::string>;

// The address that a reopened window, or the default browser, is expected to be given.
const std::string url = "http://localhost:8766/start.html";
const std::string bundle = "/Applications/Velandrix.app";
// A fixed time, far enough from the clock's zero that 200 seconds can be taken off it without
// going below zero.
const MonotonicTime now = MonotonicTime{} + 1000s;

// The page pinged long ago, and the watchdog found it silent.
void endedByWatchdog(LivenessRecord& liveness) {
    // The ping is 200 seconds old at now, beyond the 120 seconds allowed, so the condition holds
    // and the record is ended. The ping must come first, since an ended record takes none.
    liveness.recordPing(now - 200s);
    liveness.endIf(
        [](const LivenessRecord::Copy& record) { return idleExpired(record, now, 120s); });
}

TEST(DesktopEventsTest, ReopenOpensAWindowOnTheRunningServiceOrStartsAFreshInstance) {
    const Arguments window = {"/usr/bin/open",
                              "-n",
                              "-a",
                              "Google Chrome",
                              "--args",
                              "--app=" + url,
                              "--no-first-run",
                              "--disable-default-apps"};
    // One situation and what a reopen must do in it: the paths that exist, what happened to the
    // record before, the programs started in order, and whether the service still takes pings
    // afterwards.
    struct Case {
        const char* what;
        std::set<std::string> present;
        std::function<void(LivenessRecord&)> before;
        std::string bundle;
        std::vector<Arguments> started;
        bool alive;
    };
    // Leaves a new record as it is: still running, with no ping seen.
    const auto untouched = [](LivenessRecord&) {};
    // A running service gets a window, or the default browser when no known one is present. An
    // ended service cannot serve a window, so a new instance of the bundle is started instead.
    // With an empty bundle path there is nothing to start, and the list stays empty.
    const Case cases[] = {
        {"running", {"/Applications/Google Chrome.app"}, untouched, bundle, {window}, true},
        {"running, no browser", {}, untouched, bundle, {{"/usr/bin/open", url}}, true},
        {"ended by the watchdog",
         {"/Applications/Google Chrome.app"},
         endedByWatchdog,
         bundle,
         {{"/usr/bin/open", "-n", bundle}},
         false},
        {"ended, bundle unknown",
         {"/Applications/Google Chrome.app"},
         endedByWatchdog,
         "",
         {},
         false},
    };
    for (const auto& c : cases) {
        // The record, the list and the counter are made anew for each row and before the events
        // that refer to them, so they also outlive those events.
        LivenessRecord liveness;
        c.before(liveness);
        std::vector<Arguments> started;
        int ended = 0;
        // Existence is answered from the row and each start is recorded as successful, so nothing
        // is run. Error lines are dropped and desktop notices are off.
        const WindowSystem system{
            [&c](const std::string& path) { return c.present.contains(path); },
            [&started](const Arguments& arguments) {
                started.push_back(arguments);
                return true;
            },
            [](std::string_view) {}, false};
        const auto events =
            desktopEvents({url, c.bundle, liveness, [&ended] { ++ended; }, [] { return now; }},
                          macOSWindows, system);
        events.reopen();
        EXPECT_EQ(started, c.started) << c.what;
        // A reopen that opened a window counts as a ping at its time.
        EXPECT_EQ(liveness.copy().lastPing == now, c.alive) << c.what;
        // This ping tells whether the record has ended. It has to follow the check of lastPing,
        // because an accepted ping would move that time on to now + 1s.
        EXPECT_EQ(liveness.recordPing(now + 1s), c.alive) << c.what;
        // A reopen must not end the service itself, whether it opened a window or not.
        EXPECT_EQ(ended, 0) << c.what;
    }
}

}  // namespace
}  // namespace velandrix
