// The desktop's reopen and quit passed on by an event loop that holds the
// calling thread, as AppKit's does on a Mac, with the launcher's own server,
// routes and watchdog serving beside it.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <future>

#include "http/router.hpp"
#include "http/server.hpp"
#include "launcher/desktop_events.hpp"
#include "launcher/event_loop.hpp"
#include "launcher/port_range.hpp"
#include "launcher_process.hpp"
#include "webservice/idle_watchdog.hpp"
#include "webservice/routes.hpp"

namespace velandrix::testing {
namespace {

using namespace std::chrono_literals;
using Arguments = std::vector<std::string>;

// Quit closes the server as the idle shutdown does, idle connections included,
// and serving returns with no error, so the launcher ends with status 0; the
// watchdog's next check is a day away and is not waited for. A reopen that
// comes after it starts a fresh instance rather than a window on the closed server.
TEST(DesktopQuitTest, QuitEndsServingWithoutErrorAndALaterReopenStartsAFreshInstance) {
    TempDir dir;
    dir.write("start.html", "start");
    LivenessRecord liveness;
    http::Router router;
    addRoutes(router, liveness, dir.path().string());
    http::Server server([&router](const http::Request& request,
                                  http::Reply& reply) { router.serve(request, reply); },
                        10s);
    WatchdogTicker ticker(server.executor());
    boost::asio::co_spawn(
        server.executor(),
        watchIdle(ticker, liveness, [&server] { server.close(); }, {AwakeClock::now, 24h, 120s}),
        boost::asio::detached);
    auto listener = listenAvailable(basePort, portCount);
    ASSERT_TRUE(listener.ok());
    const int port = listener.value.port;
    const std::string url = startUrl(port);

    std::vector<Arguments> started;
    const WindowSystem system{[](const std::string&) { return true; },
                              [&started](const Arguments& arguments) {
                                  started.push_back(arguments);
                                  return true;
                              },
                              [](std::string_view) {}, false};
    const auto events = desktopEvents({url, "/Applications/Velandrix.app", liveness,
                                       [&liveness, &ticker] { endNow(liveness, ticker); }},
                                      macOSWindows, system);

    std::promise<void> stopped;
    const EventLoop loop{[&] {
                             Client idle(port);
                             idle.send(get("/start.html"));
                             EXPECT_EQ(idle.read().body, "start");
                             events.reopen();
                             events.quit();
                             // Both ends are overdue 10 s after the quit: serving that
                             // does not end fails the test rather than hold it.
                             const auto overdue = std::chrono::steady_clock::now() + 10s;
                             EXPECT_TRUE(idle.closedWithoutReply(10s));
                             auto ended = stopped.get_future();
                             if (ended.wait_until(overdue) != std::future_status::ready) {
                                 ADD_FAILURE() << "serving did not end after the quit";
                                 server.close();
                                 ended.wait();
                             }
                             events.reopen();
                         },
                         [&stopped] { stopped.set_value(); }};
    EXPECT_EQ(serveBeside(loop, [&] { return server.serve(std::move(listener.value.socket)); }),
              "");

    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].at(5), "--app=" + url);
    EXPECT_EQ(started[1], (Arguments{"/usr/bin/open", "-n", "/Applications/Velandrix.app"}));
}

}  // namespace
}  // namespace velandrix::testing
