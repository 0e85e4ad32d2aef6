// The HTTP client that discovery probes the port range with: one GET within a
// time limit that covers the name lookup, every redirect and the first body read.
#pragma once

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "launcher/lookup_worker.hpp"

namespace velandrix {

inline constexpr auto probeTimeout = std::chrono::milliseconds(250);
inline constexpr std::size_t probeReadLimit = 32;
// Requests in a row, redirects included.
inline constexpr int maxProbeRequests = 10;

struct ProbeReply {
    unsigned status = 0;
    // What one read of at most probeReadLimit body bytes delivered.
    std::string firstRead;
};

struct Exchange;
struct ProbeUrl;

// Used by one thread at a time: its requests share an event loop and a lookup worker.
class ProbeClient {
  public:
    explicit ProbeClient(Resolver resolver = systemResolve);
    ~ProbeClient();

    // GETs the URL, following redirects; nothing when the request fails or runs out of time.
    std::optional<ProbeReply> get(const std::string& url) const;

  private:
    std::optional<Exchange> exchangeWithin(const Endpoints& endpoints, const ProbeUrl& url,
                                           std::chrono::steady_clock::time_point deadline) const;

    Resolver resolver_;
    mutable LookupWorker lookups_;
    mutable std::unique_ptr<boost::asio::io_context> ioc_;
};

}  // namespace velandrix
