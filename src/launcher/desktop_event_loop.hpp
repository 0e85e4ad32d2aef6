// The platform's event loop through which the desktop's requests reach the
// running launcher: AppKit's on a Mac, a hidden window's on Windows, none elsewhere.
#pragma once

#include <optional>

#include "launcher/desktop_events.hpp"
#include "launcher/event_loop.hpp"

namespace velandrix {

// The loop, set up to pass the desktop's requests on to `events`; nothing, and
// nothing changed, where the platform has none or it cannot be set up. Once
// only, on the main thread.
std::optional<EventLoop> desktopEventLoop(DesktopEvents events);

}  // namespace velandrix
