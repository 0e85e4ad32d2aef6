// Pings are stamped on the clock that the idle watchdog reads.
#include "webservice/routes.hpp"

#include "sys/awake_clock.hpp"
#include "webservice/file_handler.hpp"

namespace velandrix {

void addRoutes(http::Router& router, LivenessRecord& liveness, const std::string& root) {
    router.handle(std::string(versionPath),
                  [](const http::Request&, http::Reply& reply) { serveVersion(reply); });
    router.handle(std::string(pingPath), [&liveness](const http::Request&, http::Reply& reply) {
        servePing(liveness, AwakeClock::now(), reply);
    });
    router.handleOthers([root](const http::Request& request, http::Reply& reply) {
        serveFile(root, request, reply);
    });
}

}  // namespace velandrix
