// On a Mac the desktop's reopen and quit come through AppKit's event loop.
#include "launcher/desktop_event_loop.hpp"

#include <utility>

#include "launcher/mac_event_loop.hpp"

namespace velandrix {

std::optional<EventLoop> desktopEventLoop(DesktopEvents events) {
    return macEventLoop(std::move(events));
}

}  // namespace velandrix
