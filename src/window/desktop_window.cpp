// Window opening. It never learns whether a window really appeared: a started
// program is success, and nothing is tried after it.
#include "window/desktop_window.hpp"

#include <unistd.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdlib>

#include "sys/file_status.hpp"
#include "sys/write_all.hpp"
#include "window/desktop_notice.hpp"
#include "window/process_start.hpp"

namespace velandrix {

namespace {

// Read afresh at every call; unset and empty both mean no home directory.
std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

}  // namespace

WindowSystem realWindowSystem() {
    return {[](const std::string& path) { return fileStatus(path).ok(); }, startProcess,
            [](std::string_view line) { writeAll(STDERR_FILENO, line); },
            ::isatty(STDERR_FILENO) == 0};
}

std::string openDesktopWindow(const std::string& url, const WindowPlatform& platform,
                              const WindowSystem& system) {
    for (const auto& browser : platform.candidates(homeDirectory())) {
        if (system.exists(browser.path) && system.start(platform.windowArguments(browser, url))) {
            return {};
        }
    }
    return std::string(browserNotFound);
}

void openWindowOrFallback(const std::string& url, const WindowPlatform& platform,
                          const WindowSystem& system) {
    const std::string error = openDesktopWindow(url, platform, system);
    if (error.empty()) return;
    system.writeError(std::string(fallbackHeadline) + " " + error + "\n");
    showOnDesktop(Notice::fallback, std::string(fallbackHeadline), error, platform, system);
    if (!system.start(platform.fallbackArguments(url)) && platform.announceUnopenedUrl) {
        system.writeError("Velandrix is serving at " + url + "\n");
    }
}

boost::asio::awaitable<void> openWindowLater(std::string url, const WindowPlatform& platform,
                                             WindowSystem system) {
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, windowDelay);
    co_await pause.async_wait(boost::asio::use_awaitable);
    openWindowOrFallback(url, platform, system);
}

}  // namespace velandrix
