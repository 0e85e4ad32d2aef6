// The launcher is a GUI program, so Windows gives it no console. It writes to
// the handles its parent passed (a pipe, a file, a console); where there are
// none, to the console of the program that started it (cmd, PowerShell),
// attached at the first line. A console takes UTF-16, anything else the bytes.
#include <windows.h>

#include <mutex>

#include "sys/parent_console_windows.hpp"
#include "sys/wide_text.hpp"
#include "sys/write_all.hpp"

namespace velandrix {

namespace {

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// After attaching, a handle still missing is opened on the console's output.
void attachParentConsole() {
    if (usable(::GetStdHandle(STD_OUTPUT_HANDLE)) && usable(::GetStdHandle(STD_ERROR_HANDLE))) {
        return;
    }
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (usable(::GetStdHandle(stream))) continue;
        const HANDLE console =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (usable(console)) ::SetStdHandle(stream, console);
    }
}

HANDLE streamHandle(int fd) {
    static std::once_flag attached;
    std::call_once(attached, attachParentConsole);
    return ::GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

void writeToConsole(HANDLE console, std::string_view text) {
    const std::wstring wide = wideText(text);
    std::wstring_view left = wide;
    while (!left.empty()) {
        DWORD written = 0;
        if (!::WriteConsoleW(console, left.data(), static_cast<DWORD>(left.size()), &written,
                             nullptr) ||
            written == 0) {
            return;
        }
        left.remove_prefix(written);
    }
}

void writeBytes(HANDLE handle, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0) {
            return;
        }
        text.remove_prefix(written);
    }
}

}  // namespace

void writeAll(int fd, std::string_view text) {
    const HANDLE handle = streamHandle(fd);
    if (!usable(handle)) return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        writeToConsole(handle, text);
    } else {
        writeBytes(handle, text);
    }
}

bool parentConsoleReadsStandardError() {
    if (::GetConsoleWindow() != nullptr) return true;
    // Handles the parent passed are written to as they are, with no console.
    if (usable(::GetStdHandle(STD_OUTPUT_HANDLE)) && usable(::GetStdHandle(STD_ERROR_HANDLE))) {
        return false;
    }
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    ::FreeConsole();
    return true;
}

}  // namespace velandrix
