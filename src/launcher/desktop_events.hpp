// What the running launcher does when the desktop asks the app to open again or
// to quit. The platform's event loop only passes the requests on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "webservice/control_endpoints.hpp"
#include "window/desktop_window.hpp"

namespace velandrix {

struct DesktopEvents {
    std::function<void()> reopen;
    std::function<void()> quit;
};

// The running service, as the desktop's requests reach it.
struct RunningService {
    std::string startUrl;
    // Where a fresh instance is started from; empty when it is not known.
    std::string bundle;
    LivenessRecord& liveness;
    // Ends the service as an idle shutdown does.
    std::function<void()> endService;
    std::function<MonotonicTime()> now = AwakeClock::now;
};

// The argument list that starts another instance of the app in `bundle`.
std::vector<std::string> freshInstanceArguments(const std::string& bundle);

// Reopen opens a window on the service's start URL, as a second start would, and
// counts as a sign of life, so that the service does not end under that window;
// a service that has already ended cannot take a window, and a fresh instance
// is started instead. Quit ends the service.
DesktopEvents desktopEvents(RunningService service, const WindowPlatform& platform,
                            WindowSystem system);

}  // namespace velandrix
