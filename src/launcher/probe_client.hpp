// The HTTP client that discovery probes the port range with: one GET within a
// time limit that covers the name lookup, every redirect and the first body read.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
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

class ProbeClient {
  public:
    explicit ProbeClient(Resolver resolver = systemResolve);

    // GETs the URL, following redirects; nothing when the request fails or runs out of time.
    std::optional<ProbeReply> get(const std::string& url) const;

  private:
    Resolver resolver_;
};

}  // namespace velandrix
