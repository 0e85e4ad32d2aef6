// The launcher is a GUI program, so Windows gives it no console. It writes to
// the handles its parent passed (a pipe, a file, a console); where there are
// none, to the console of the program that started it (cmd, PowerShell),
// attached for that one line and detached again. A console takes UTF-16,
// anything else the bytes.
#include <windows.h>

#include <algorithm>
#include <mutex>

#include "sys/console_attachment.hpp"
#include "sys/parent_console_windows.hpp"
#include "sys/utf16.hpp"
#include "sys/write_all.hpp"

namespace velandrix {

namespace {

// A console is the process's own, so one thread at a time attaches to it.
std::mutex consoleUse;

// Small enough for any console's single write.
constexpr std::size_t consolePiece = 4096;
constexpr std::size_t filePiece = 1 << 20;

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

DWORD streamOf(int fd) {
    return fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

// wchar_t is Windows' UTF-16 unit, of the same size as char16_t.
void writeToConsole(HANDLE console, std::string_view text) {
    const std::u16string wide = toUtf16(text);
    std::u16string_view left = wide;
    while (!left.empty()) {
        DWORD written = 0;
        const auto length = static_cast<DWORD>(consolePieceLength(left, consolePiece));
        if (!::WriteConsoleW(console, reinterpret_cast<const wchar_t*>(left.data()), length,
                             &written, nullptr) ||
            written == 0) {
            return;
        }
        left.remove_prefix(written);
    }
}

void writeBytes(HANDLE handle, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        const auto length = static_cast<DWORD>(std::min(text.size(), filePiece));
        if (!::WriteFile(handle, text.data(), length, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

void writeToHandle(HANDLE handle, std::string_view text) {
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        writeToConsole(handle, text);
    } else {
        writeBytes(handle, text);
    }
}

void writeToConsoleOutput(std::string_view text) {
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (!usable(console)) return;
    writeToConsole(console, text);
    ::CloseHandle(console);
}

// Attaching may give the process standard handles on that console, which
// would be stale once it is detached: the ones it had before are put back.
struct StandardHandles {
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);

    void restore() const {
        ::SetStdHandle(STD_OUTPUT_HANDLE, output);
        ::SetStdHandle(STD_ERROR_HANDLE, error);
    }
};

ConsoleAttachment parentConsole(const StandardHandles& before) {
    return {[] { return ::AttachConsole(ATTACH_PARENT_PROCESS) != 0; }, writeToConsoleOutput,
            [&before] {
                ::FreeConsole();
                before.restore();
            }};
}

}  // namespace

void writeAll(int fd, std::string_view text) {
    const std::lock_guard lock(consoleUse);
    const StandardHandles before;
    const HANDLE handle = ::GetStdHandle(streamOf(fd));
    if (usable(handle)) return writeToHandle(handle, text);
    writeWhileAttached(parentConsole(before), text);
}

bool parentConsoleReadsStandardError() {
    const std::lock_guard lock(consoleUse);
    if (::GetConsoleWindow() != nullptr) return true;
    const StandardHandles before;
    // Handles the parent passed are written to as they are, with no console.
    if (usable(before.output) && usable(before.error)) return false;
    return canAttach(parentConsole(before));
}

}  // namespace velandrix
