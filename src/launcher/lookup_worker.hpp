// Name lookups for the probe client, on a reused thread and within a deadline.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velandrix {

using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
// A resolver must own whatever it uses: a lookup given up at its deadline keeps
// running with its own copy after the client has gone.
using Resolver = std::function<Endpoints(const std::string& host, const std::string& port)>;

// The operating system's resolver, asked for addresses of both families, in its order.
Endpoints systemResolve(const std::string& host, const std::string& port);

// Runs name lookups on a thread that is reused from one lookup to the next, and
// waits for each only until its deadline.
class LookupWorker {
  public:
    LookupWorker() = default;
    ~LookupWorker();
    LookupWorker(const LookupWorker&) = delete;
    LookupWorker& operator=(const LookupWorker&) = delete;

    std::optional<Endpoints> lookUp(const Resolver& resolver, const std::string& host,
                                    const std::string& port,
                                    std::chrono::steady_clock::time_point deadline);

  private:
    struct Shared;
    void start(Resolver resolver);
    void leave();
    std::shared_ptr<Shared> shared_;
};

}  // namespace velandrix
