// The hidden top-level window through which Windows and a setup reach the
// launcher: a message-only window gets neither the session's end nor a
// FindWindow's WM_CLOSE.
#pragma once

#include <windows.h>

namespace velandrix {

// A window of its own class, with no parent and never shown, on the calling
// thread, whose messages go to `procedure`; null when it cannot be made.
HWND hiddenTopLevelWindow(const wchar_t* className, WNDPROC procedure);

}  // namespace velandrix
