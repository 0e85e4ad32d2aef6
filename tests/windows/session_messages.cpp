// Sends the launcher's hidden window, found by its class, what Windows sends a
// program from outside. "close": WM_CLOSE, posted. "end-session": the end of
// the session as Windows sends it, WM_QUERYENDSESSION and then WM_ENDSESSION,
// each waited for; unlike wineboot, nothing is ended afterwards, so the
// launcher must end by itself. Waits up to ten seconds for the window to appear.
// Ends 0 once sent, 1 when no window came, 2 when the session's end was refused.
#include <windows.h>

#include <cstring>

namespace {

HWND launcherWindow() {
    for (int tries = 0; tries < 100; ++tries) {
        if (const HWND window = ::FindWindowW(L"VelandrixLauncher", nullptr)) return window;
        ::Sleep(100);
    }
    return nullptr;
}

LRESULT sendAndWait(HWND window, UINT message, WPARAM wParam) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, message, wParam, 0, SMTO_NORMAL, 20000, &result);
    return static_cast<LRESULT>(result);
}

}  // namespace

int main(int argc, char** argv) {
    const HWND window = launcherWindow();
    if (window == nullptr) return 1;
    if (argc > 1 && std::strcmp(argv[1], "end-session") == 0) {
        if (sendAndWait(window, WM_QUERYENDSESSION, 0) != TRUE) return 2;
        sendAndWait(window, WM_ENDSESSION, TRUE);
        return 0;
    }
    return ::PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}
