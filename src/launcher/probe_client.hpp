// The HTTP client that discovery probes the port range with: one GET within a
// time limit that covers the name lookup, every redirect and the first body read.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velandrix {

inline constexpr auto probeTimeout = std::chrono::milliseconds(250);
inline constexpr std::size_t probeReadLimit = 32;
// How long the first address family has to itself before the other is tried too.
inline constexpr auto fallbackDelay = std::chrono::milliseconds(300);
// Requests in a row, redirects included.
inline constexpr int maxProbeRequests = 10;

using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
using Resolver = std::function<Endpoints(const std::string& host, const std::string& port)>;

// The operating system's resolver, asked for addresses of both families, in its order.
Endpoints systemResolve(const std::string& host, const std::string& port);

struct ProbeReply {
    unsigned status = 0;
    // What one read of at most probeReadLimit body bytes delivered.
    std::string firstRead;
};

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
    bool idle() const;
    std::shared_ptr<Shared> shared_;
};

class ProbeClient {
  public:
    explicit ProbeClient(Resolver resolver = systemResolve);

    // GETs the URL, following redirects; nothing when the request fails or runs out of time.
    std::optional<ProbeReply> get(const std::string& url) const;

  private:
    Resolver resolver_;
    mutable LookupWorker lookups_;
};

}  // namespace velandrix
