// The launcher is a GUI program, so Windows gives it no console. It writes to
// the handles its parent passed (a pipe, a file, a console); where there are
// none, to the console of the program that started it (cmd, PowerShell),
// attached for that one line and detached again: a process attached to a
// console is ended by its Ctrl+C and when it closes. A console takes UTF-16,
// anything else the bytes.
#include <windows.h>

#include <algorithm>
#include <mutex>

#include "sys/parent_console_windows.hpp"
#include "sys/wide_text.hpp"
#include "sys/write_all.hpp"

namespace velandrix {

namespace {

// A console is the process's own, so one thread at a time attaches to it.
std::mutex consoleUse;

// Small enough for any console's single write.
constexpr std::size_t consoleChunk = 4096;

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

DWORD streamOf(int fd) {
    return fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

// A chunk never ends between the two halves of a surrogate pair.
std::size_t chunkLength(std::wstring_view left) {
    std::size_t length = std::min(left.size(), consoleChunk);
    if (length < left.size() && length > 1 && left[length] >= 0xDC00 && left[length] <= 0xDFFF) {
        --length;
    }
    return length;
}

void writeToConsole(HANDLE console, std::string_view text) {
    const std::wstring wide = wideText(text);
    std::wstring_view left = wide;
    while (!left.empty()) {
        DWORD written = 0;
        if (!::WriteConsoleW(console, left.data(), static_cast<DWORD>(chunkLength(left)), &written,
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
        const auto length = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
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

// Attached to the parent's console until it goes out of scope. Attaching may
// give the process standard handles on that console, which would be stale once
// it is detached: the ones it had before are put back.
class ParentConsole {
  public:
    ParentConsole()
        : output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
          error_(::GetStdHandle(STD_ERROR_HANDLE)),
          attached_(::AttachConsole(ATTACH_PARENT_PROCESS) != 0) {}
    ~ParentConsole() {
        if (!attached_) return;
        ::FreeConsole();
        ::SetStdHandle(STD_OUTPUT_HANDLE, output_);
        ::SetStdHandle(STD_ERROR_HANDLE, error_);
    }
    ParentConsole(const ParentConsole&) = delete;
    ParentConsole& operator=(const ParentConsole&) = delete;

    bool attached() const { return attached_; }

  private:
    HANDLE output_;
    HANDLE error_;
    bool attached_;
};

void writeToParentConsole(std::string_view text) {
    const ParentConsole parent;
    if (!parent.attached()) return;
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (!usable(console)) return;
    writeToConsole(console, text);
    ::CloseHandle(console);
}

}  // namespace

void writeAll(int fd, std::string_view text) {
    const std::lock_guard lock(consoleUse);
    const HANDLE handle = ::GetStdHandle(streamOf(fd));
    if (usable(handle)) return writeToHandle(handle, text);
    writeToParentConsole(text);
}

bool parentConsoleReadsStandardError() {
    const std::lock_guard lock(consoleUse);
    if (::GetConsoleWindow() != nullptr) return true;
    // Handles the parent passed are written to as they are, with no console.
    if (usable(::GetStdHandle(STD_OUTPUT_HANDLE)) && usable(::GetStdHandle(STD_ERROR_HANDLE))) {
        return false;
    }
    return ParentConsole().attached();
}

}  // namespace velandrix
