// The server with the launcher's routes, serving in this process, so that tests
// can reach inside it and the sanitizers see both sides.
#pragma once

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "http/router.hpp"
#include "http/server.hpp"
#include "webservice/control_endpoints.hpp"

namespace velandrix::testing {

class InProcessServer {
  public:
    explicit InProcessServer(const std::string& root,
                             unsigned threads = http::servingThreadCount());
    ~InProcessServer();

    // Lets the idle watchdog close the server, on a period of milliseconds after a
    // ping long ago, and tells how long serving took to return. Fails the test,
    // and closes the server itself, when serving has not returned within 10 s.
    std::chrono::steady_clock::duration closeByWatchdog();

    // How many requests each thread has served so far.
    std::map<std::thread::id, int> requestsServedByThread();

    LivenessRecord liveness;
    int port = 0;

  private:
    std::mutex mutex_;
    std::map<std::thread::id, int> requestsServed_;
    http::Router router_;
    http::Server server_;
    std::future<std::string> served_;
};

}  // namespace velandrix::testing
