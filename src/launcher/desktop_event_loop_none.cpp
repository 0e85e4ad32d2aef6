// Linux desktops send the launcher nothing: the session ends it with the
// browser's windows, and a second start reaches it through its port.
#include "launcher/desktop_event_loop.hpp"

namespace velandrix {

std::optional<EventLoop> desktopEventLoop(DesktopEvents) {
    return std::nullopt;
}

}  // namespace velandrix
