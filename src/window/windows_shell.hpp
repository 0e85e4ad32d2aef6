// What the Windows shell does for the window code where other platforms start
// a program: opening the default browser and showing a notice. Windows only.
#pragma once

#include <functional>
#include <string>

#include "window/browsers.hpp"

namespace velandrix {

// Asks the shell to open the URL, as a double-click on a link does, with no
// dialog of its own on failure, on a thread of its own: the shell returns
// only once it is done with the URL, which would hold up the serving thread
// that asks. Then tells `done` whether the shell took it, on that thread.
void openWithShell(const std::string& url, std::function<void(bool opened)> done);

// A message box with the headline and its detail as two lines. A start
// failure waits until the person closes it, or a setup closes the hidden
// window of class VelandrixStartFailure that it has meanwhile; the fallback
// notice is shown on a thread of its own that nothing waits for.
void showMessageBox(Notice notice, const std::string& headline, const std::string& detail);

}  // namespace velandrix
