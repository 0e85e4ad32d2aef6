// The shell's calls: ShellExecuteExW on a thread of its own, in a
// single-threaded COM apartment as the shell's handlers expect, and MessageBoxW.
#include "window/windows_shell.hpp"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <thread>

#include "sys/hidden_window_windows.hpp"
#include "sys/wide_text.hpp"

namespace velandrix {

namespace {

// COM is released at the end only when this call initialised it; a thread that
// already has another apartment still asks the shell.
class ComApartment {
  public:
    ComApartment()
        : initialised_(SUCCEEDED(
              ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment() {
        if (initialised_) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool initialised_;
};

// The class by which a setup finds a launcher that shows its start failure, as
// it finds a serving one by its session window's class.
constexpr const wchar_t* failureWindowClass = L"VelandrixStartFailure";

void showBox(const std::wstring& text, UINT icon) {
    ::MessageBoxW(nullptr, text.c_str(), L"Velandrix", MB_OK | MB_SETFOREGROUND | icon);
}

// Asked to close, it ends the box's wait, which hands the quit on to its own
// loop and returns: the launcher then ends and frees its executable.
LRESULT CALLBACK failureWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A hidden top-level window on the thread that shows the box, whose wait
// dispatches the window's messages; null when it cannot be made, and the box
// is shown all the same.
HWND failureWindow() {
    return hiddenTopLevelWindow(failureWindowClass, failureWindowProcedure);
}

// A setup that finds the launcher showing this box closes it rather than
// waiting for the person, who may be away.
void showStartFailure(const std::wstring& text) {
    const HWND window = failureWindow();
    showBox(text, MB_ICONERROR);
    if (window != nullptr) ::DestroyWindow(window);
}

// COM is initialised on the thread that asks, as the shell's handlers expect.
bool askShellToOpen(const std::string& url) {
    const ComApartment apartment;
    const std::wstring file = wideText(url);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No dialog on failure, and the call returns only once the shell is done
    // with the URL, so COM may be released after it.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) != FALSE;
}

}  // namespace

// Nothing waits for the thread: it holds only its own copies, and a launcher
// that ends meanwhile ends it with the process.
void openWithShell(const std::string& url, std::function<void(bool opened)> done) {
    std::thread([url, done = std::move(done)] { done(askShellToOpen(url)); }).detach();
}

void showMessageBox(Notice notice, const std::string& headline, const std::string& detail) {
    const std::wstring text = wideText(headline + "\n" + detail);
    if (notice == Notice::startFailure) return showStartFailure(text);
    std::thread(showBox, text, MB_ICONINFORMATION).detach();
}

}  // namespace velandrix
