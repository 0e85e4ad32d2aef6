// The two control endpoints: the version that a later launcher recognises, and
// the ping by which an open page keeps the service alive.
#pragma once

#include <functional>
#include <mutex>
#include <string_view>

#include "http/message.hpp"
#include "sys/awake_clock.hpp"

namespace velandrix {

inline constexpr std::string_view launcherVersion = VELANDRIX_VERSION;
inline constexpr std::string_view versionPath = "/__velandrix_version";
inline constexpr std::string_view pingPath = "/__velandrix_ping";

using MonotonicTime = AwakeClock::time_point;

// When the page last pinged, and whether the service has ended. Written by ping
// handlers and by a window opened on the running service, read by the idle
// watchdog.
class LivenessRecord {
  public:
    struct Copy {
        MonotonicTime lastPing{};
        bool pingSeen = false;
    };

    // Records a sign of life at `now`; false, and nothing recorded, once the
    // service has ended.
    bool recordPing(MonotonicTime now);
    Copy copy() const;

    // Ends the service when `expired` says so of the record, decided under the
    // same lock as recordPing: a sign of life recorded is never followed by an
    // end decided on the record before it. True once the service has ended.
    bool endIf(const std::function<bool(const Copy&)>& expired);
    void end();

  private:
    mutable std::mutex pingMu_;
    MonotonicTime lastPing_{};
    bool pingSeen_ = false;
    bool ended_ = false;
};

// Answers "1.0.1" with "Cache-Control: no-store"; the server adds its type and length.
void serveVersion(http::Reply& reply);

// Records the ping at `now` and answers 204 with no body.
void servePing(LivenessRecord& liveness, MonotonicTime now, http::Reply& reply);

}  // namespace velandrix
