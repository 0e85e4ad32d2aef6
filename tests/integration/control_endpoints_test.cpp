// The version and ping endpoints over the wire, and the idle shutdown in real time.
#include <gtest/gtest.h>

#include <thread>

#include "launcher_process.hpp"

namespace velandrix::testing {
namespace {

using namespace std::chrono_literals;

TEST(ControlEndpointsTest, VersionWithAnyMethod) {
    LauncherProcess launcher;
    for (std::string method : {"GET", "POST", "HEAD", "PUT"}) {
        const auto r = roundTrip(launcher.port(), get("/__velandrix_version?x=1", "", method),
                                 method == "HEAD");
        EXPECT_EQ(r.status, 200) << method;
        EXPECT_EQ(r.body, method == "HEAD" ? "" : "1.0.1") << method;
        EXPECT_EQ(r.header("Cache-Control"), "no-store");
        EXPECT_EQ(r.header("Content-Length"), "5");
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(r.names(), (std::vector<std::string>{"cache-control", "date", "content-type",
                                                       "content-length"}));
    }
}

TEST(ControlEndpointsTest, PingWithAnyMethod) {
    LauncherProcess launcher;
    for (std::string method : {"GET", "POST", "HEAD"}) {
        Client client(launcher.port());
        client.send(
            get("/__velandrix_ping", method == "POST" ? "Content-Length: 2\r\n" : "", method) +
            (method == "POST" ? "{}" : ""));
        const auto r = client.read(method == "HEAD");
        EXPECT_EQ(r.status, 204) << method;
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(r.names(), (std::vector<std::string>{"cache-control", "date"})) << method;
        EXPECT_EQ(r.header("Cache-Control"), "no-store");
        // The connection stays usable after a reply without a length.
        client.send(get("/__velandrix_version"));
        EXPECT_EQ(client.read().body, "1.0.1");
    }
}

TEST(ControlEndpointsTest, ControlPathsAreCanonicalisedFirst) {
    LauncherProcess launcher;
    const auto r = roundTrip(launcher.port(), get("/x/..//__velandrix_version"));
    EXPECT_EQ(r.status, 307);
    EXPECT_EQ(r.header("Location"), "/__velandrix_version");
    EXPECT_EQ(roundTrip(launcher.port(), get("/__velandrix_ping/")).status, 404);
}

// Real time: one ping, then silence. The watchdog checks every 30 s, so the
// service ends more than 120 and at most 150 s after the ping.
TEST(SlowIdleShutdownTest, EndsBetween120And150SecondsAfterTheLastPing) {
    LauncherProcess launcher;
    ASSERT_EQ(roundTrip(launcher.port(), get("/__velandrix_ping")).status, 204);
    const auto pinged = std::chrono::steady_clock::now();
    // Files and version probes do not count as liveness.
    roundTrip(launcher.port(), get("/start.html"));
    roundTrip(launcher.port(), get("/__velandrix_version"));
    Client idle(launcher.port());
    // Waited for until the end is overdue, and no longer.
    const auto status = launcher.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(
        pinged + 151s - std::chrono::steady_clock::now()));
    const auto after = std::chrono::steady_clock::now() - pinged;
    ASSERT_EQ(status, 0);
    EXPECT_GT(after, 120s);
    EXPECT_LT(after, 151s);
    EXPECT_EQ(launcher.standardOutput(), "http://localhost:8765/start.html\n");
    EXPECT_EQ(launcher.standardError(), "");
}

}  // namespace
}  // namespace velandrix::testing
