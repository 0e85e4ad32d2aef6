// Notices shown on the desktop as well as on standard error: a person who
// starts the app from a menu never sees standard error.
#pragma once

#include <string>

#include "window/browsers.hpp"
#include "window/desktop_window.hpp"

namespace velandrix {

// Starts the platform's notice program when standard error reaches no terminal,
// or has the system show the notice where the platform has no such program.
// The program is never waited for, so a desktop without a notification service
// delays nothing. Test mode shows nothing: the caller leaves it out.
void showOnDesktop(Notice notice, const std::string& headline, const std::string& detail,
                   const WindowPlatform& platform, const WindowSystem& system);

}  // namespace velandrix
