// The desktop's requests to the running app, decided on the service's own state.
#include "launcher/desktop_events.hpp"

namespace velandrix {

std::vector<std::string> freshInstanceArguments(const std::string& bundle) {
    return {"/usr/bin/open", "-n", bundle};
}

DesktopEvents desktopEvents(RunningService service, const WindowPlatform& platform,
                            WindowSystem system) {
    auto reopen = [service, &platform, system = std::move(system)] {
        if (service.liveness.recordPing(service.now())) {
            openWindowOrFallback(service.startUrl, platform, system);
        } else if (!service.bundle.empty()) {
            system.start(freshInstanceArguments(service.bundle));
        }
    };
    return {std::move(reopen), service.endService};
}

}  // namespace velandrix
