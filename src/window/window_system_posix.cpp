// The window code's calls on macOS and Linux: status queries, fork and exec,
// standard error, and whether a terminal reads it.
#include <unistd.h>

#include "sys/file_status.hpp"
#include "sys/write_all.hpp"
#include "window/browsers.hpp"
#include "window/desktop_window.hpp"
#include "window/process_start.hpp"

namespace velandrix {

WindowSystem realWindowSystem() {
    return {[](const std::string& path) { return fileStatus(path).ok(); }, startProcess,
            [](std::string_view line) { writeAll(STDERR_FILENO, line); },
            ::isatty(STDERR_FILENO) == 0};
}

#ifdef __APPLE__
const WindowPlatform& thisPlatformWindows() {
    return macOSWindows;
}
#else
const WindowPlatform& thisPlatformWindows() {
    return linuxWindows;
}
#endif

}  // namespace velandrix
