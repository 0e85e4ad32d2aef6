// Puts the launcher's own parts together in this process: the router, the file
// handler, the ping endpoint, the server and, on request, the idle watchdog.
#include "in_process_server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "launcher/port_range.hpp"
#include "webservice/idle_watchdog.hpp"
#include "webservice/routes.hpp"

namespace velandrix::testing {

using namespace std::chrono_literals;

InProcessServer::InProcessServer(const std::string& root, unsigned threads)
    : server_(
          [this](const http::Request& request, http::Reply& reply) {
              {
                  // The handler runs on the server's threads, so the count is taken under the
                  // mutex. The inner block releases it before the router runs, so that requests
                  // are not served one at a time.
                  std::lock_guard lock(mutex_);
                  ++requestsServed_[std::this_thread::get_id()];
              }
              router_.serve(request, reply);
          },
          10s, threads) {
    addRoutes(router_, liveness, root);
    auto listener = listenAvailable(basePort, portCount);
    port = listener.value.port;
    // The port is set before this thread starts, so callers can read it once the constructor
    // returns.
    served_ =
        std::async(std::launch::async, [this, socket = std::move(listener.value.socket)]() mutable {
            return server_.serve(std::move(socket));
        });
}

InProcessServer::~InProcessServer() {
    // closeByWatchdog() takes the result with get(), which leaves the future invalid; waiting on
    // it again would be undefined.
    if (!served_.valid()) return;
    server_.close();
    served_.wait();
}

std::chrono::steady_clock::duration InProcessServer::closeByWatchdog() {
    const auto start = std::chrono::steady_clock::now();
    liveness.recordPing(AwakeClock::now() - 1h);
    WatchdogTicker ticker(server_.executor());
    boost::asio::co_spawn(
        server_.executor(),
        watchIdle(ticker, liveness, [this] { server_.close(); }, {AwakeClock::now, 5ms, 120s}),
        boost::asio::detached);
    // A watchdog that does not close the server fails the test rather than hold it.
    if (served_.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the watchdog did not close the server";
        server_.close();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(served_.get(), "");
    return took;
}

std::map<std::thread::id, int> InProcessServer::requestsServedByThread() {
    std::lock_guard lock(mutex_);
    return requestsServed_;
}

}  // namespace velandrix::testing
