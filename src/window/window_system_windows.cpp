// The window code's calls on Windows: file attributes, the environment and the
// registry through the wide calls, CreateProcessW, standard error, and the
// shell for the default browser and the notices.
// Asio's headers, through desktop_window.hpp, bring Winsock 2 before windows.h can.
#include "window/desktop_window.hpp"

#include <windows.h>

#include <vector>

#include "sys/parent_console_windows.hpp"
#include "sys/wide_text.hpp"
#include "sys/write_all.hpp"
#include "window/browsers.hpp"
#include "window/process_start.hpp"
#include "window/windows_shell.hpp"

namespace velandrix {

namespace {

constexpr int standardError = 2;

bool exists(const std::string& path) {
    return ::GetFileAttributesW(wideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// From the process's own wide environment: the C library's copy is converted
// from the ANSI one, which loses letters beyond the code page where Windows
// ignores the manifest's UTF-8.
std::string environmentValue(const std::string& name) {
    const std::wstring wideName = wideText(name);
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), buffer.data(),
                                                       static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return utf8Text(std::wstring_view(buffer.data(), length));
        buffer.resize(length);
    }
}

// A string value, REG_EXPAND_SZ expanded. The size asked first may fall short
// of the expanded text, so the read grows its buffer until the value fits.
std::string registryValue(RegistryHive hive, const std::string& key) {
    const HKEY root = hive == RegistryHive::currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const std::wstring subkey = wideText(key);
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        const LONG status = ::RegGetValueW(root, subkey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                                           buffer.data(), &bytes);
        if (status == ERROR_MORE_DATA) {
            buffer.resize(bytes / sizeof(wchar_t) + MAX_PATH);
            continue;
        }
        if (status != ERROR_SUCCESS || bytes < sizeof(wchar_t)) return {};
        return utf8Text(std::wstring_view(buffer.data(), bytes / sizeof(wchar_t) - 1));
    }
}

}  // namespace

// Nobody reads standard error when no console would take it: a double-click
// starts the launcher with none.
WindowSystem realWindowSystem() {
    WindowSystem system{exists, startProcess,
                        [](std::string_view line) { writeAll(standardError, line); },
                        !parentConsoleReadsStandardError()};
    system.lookup = {environmentValue, registryValue};
    system.openUrl = openWithShell;
    system.showNotice = showMessageBox;
    return system;
}

const WindowPlatform& thisPlatformWindows() {
    return windowsWindows;
}

}  // namespace velandrix
