// The Mac's event loop, through which the desktop's reopen and quit reach the
// running launcher.
#pragma once

#include <optional>

#include "launcher/desktop_events.hpp"
#include "launcher/event_loop.hpp"

namespace velandrix {

// Makes the process an agent app of AppKit (no Dock icon, no menu bar) whose
// delegate passes reopen and quit on to `events`, and returns its event loop.
// Nothing, and nothing changed, when AppKit or the Objective-C runtime lacks
// anything it needs. Once only, on the main thread.
std::optional<EventLoop> macEventLoop(DesktopEvents events);

}  // namespace velandrix
