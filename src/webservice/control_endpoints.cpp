// Control endpoints. Neither looks at the method, query, headers or body.
#include "webservice/control_endpoints.hpp"

#include <string>

namespace velandrix {

bool LivenessRecord::recordPing(MonotonicTime now) {
    std::lock_guard lock(pingMu_);
    if (ended_) return false;
    lastPing_ = now;
    pingSeen_ = true;
    return true;
}

LivenessRecord::Copy LivenessRecord::copy() const {
    std::lock_guard lock(pingMu_);
    return {lastPing_, pingSeen_};
}

bool LivenessRecord::endIf(const std::function<bool(const Copy&)>& expired) {
    std::lock_guard lock(pingMu_);
    if (!ended_) ended_ = expired({lastPing_, pingSeen_});
    return ended_;
}

void LivenessRecord::end() {
    endIf([](const Copy&) { return true; });
}

void serveVersion(http::Reply& reply) {
    reply.set(boost::beast::http::field::cache_control, "no-store");
    reply.setText(std::string(launcherVersion));
}

void servePing(LivenessRecord& liveness, MonotonicTime now, http::Reply& reply) {
    liveness.recordPing(now);
    reply.set(boost::beast::http::field::cache_control, "no-store");
    reply.status = 204;
}

}  // namespace velandrix
