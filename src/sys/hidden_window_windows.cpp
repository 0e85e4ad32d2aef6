// Registers the window's class and makes the window.
#include "sys/hidden_window_windows.hpp"

namespace velandrix {

HWND hiddenTopLevelWindow(const wchar_t* className, WNDPROC procedure) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    if (::RegisterClassExW(&windowClass) == 0) return nullptr;
    // No parent, so a top-level window; not WS_VISIBLE, so never shown.
    return ::CreateWindowExW(0, className, L"Velandrix", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                             nullptr, instance, nullptr);
}

}  // namespace velandrix
