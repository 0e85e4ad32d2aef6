// The HTTP client that discovery probes the port range with: one GET within a
// time limit that covers the name lookup, every redirect and the first body read.
#pragma once

#include <chrono>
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
