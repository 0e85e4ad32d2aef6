// Discovery over the port range. Every failure on the way means "no instance on that port".
#include "launcher/discovery.hpp"

#include "launcher/port_range.hpp"
#include "launcher/version_check.hpp"
#include "webservice/control_endpoints.hpp"

namespace velandrix {

std::string findExisting(const ProbeClient& client) {
    for (int port = basePort; port < basePort + portCount; ++port) {
        const auto reply = client.get(localUrl(port, versionPath));
        if (reply && reply->status == 200 && isLauncherVersion(reply->firstRead)) {
            return startUrl(port);
        }
    }
    return {};
}

}  // namespace velandrix
