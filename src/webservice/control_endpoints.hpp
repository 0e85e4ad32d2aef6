// The two control endpoints: the version that a later launcher recognises, and
// the ping by which an open page keeps the service alive.
#pragma once

#include <mutex>
#include <string_view>

#include "http/message.hpp"
#include "sys/awake_clock.hpp"

namespace velandrix {

inline constexpr std::string_view launcherVersion = VELANDRIX_VERSION;
inline constexpr std::string_view versionPath = "/__velandrix_version";
inline constexpr std::string_view pingPath = "/__velandrix_ping";

using MonotonicTime = AwakeClock::time_point;

// When the page last pinged. Written by ping handlers, read by the idle watchdog.
class LivenessRecord {
  public:
    struct Copy {
        MonotonicTime lastPing{};
        bool pingSeen = false;
    };

    void recordPing(MonotonicTime now);
    Copy copy() const;

  private:
    mutable std::mutex pingMu_;
    MonotonicTime lastPing_{};
    bool pingSeen_ = false;
};

// Answers "1.0.1" with "Cache-Control: no-store"; the server adds its type and length.
void serveVersion(http::Reply& reply);

// Records the ping at `now` and answers 204 with no body.
void servePing(LivenessRecord& liveness, MonotonicTime now, http::Reply& reply);

}  // namespace velandrix
