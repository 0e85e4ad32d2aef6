// Windows' end of session and close through a hidden top-level window, whose
// messages the main thread pumps while the server serves beside it. A process
// with no top-level window is simply ended at a logout, and a message-only
// window gets no end-session message, so the window is a real one that is
// never shown. What the messages do is decided elsewhere: this file only
// passes them on.
#include "launcher/desktop_event_loop.hpp"

#include <windows.h>

#include <atomic>
#include <utility>

#include "sys/hidden_window_windows.hpp"

namespace velandrix {

namespace {

constexpr const wchar_t* windowClassName = L"VelandrixLauncher";
// Posted by stop to end the wait for the next message.
constexpr UINT wakeMessage = WM_APP;
// Once Windows has ended the session it may end the process whenever the
// window has answered; the answer waits for the server to close, as long as
// Windows waits for an application by default.
constexpr DWORD closeWaitMilliseconds = 5000;

// The process's one window, reached by its procedure and by stop, which may
// come from another thread.
struct SessionWindow {
    DesktopEvents events;
    HWND window = nullptr;
    // Set by stop, once serving has returned.
    HANDLE servingEnded = nullptr;
    std::atomic<bool> stopRequested{false};
};

SessionWindow session;

// The session may end: the launcher holds nothing that needs saving. It ends
// once the session does, or when asked to close, as an idle end does.
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam != FALSE) {
                session.events.quit();
                ::WaitForSingleObject(session.servingEnded, closeWaitMilliseconds);
            }
            return 0;
        case WM_CLOSE:
            session.events.quit();
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// The window goes with the loop: a window whose thread no longer answers would
// hold a logout up.
void runLoop() {
    MSG message;
    while (!session.stopRequested && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&message);
    }
    ::DestroyWindow(session.window);
}

void stopLoop() {
    session.stopRequested = true;
    ::SetEvent(session.servingEnded);
    ::PostMessageW(session.window, wakeMessage, 0, 0);
}

}  // namespace

std::optional<EventLoop> desktopEventLoop(DesktopEvents events) {
    session.servingEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (session.servingEnded == nullptr) return std::nullopt;
    session.events = std::move(events);
    session.window = hiddenTopLevelWindow(windowClassName, windowProcedure);
    if (session.window == nullptr) return std::nullopt;
    return EventLoop{runLoop, stopLoop};
}

}  // namespace velandrix
