// Opening the start page in an application window of an installed browser.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "window/browsers.hpp"

namespace velandrix {

inline constexpr auto windowDelay = std::chrono::milliseconds(400);
inline constexpr std::string_view browserNotFound =
    "Google Chrome, Microsoft Edge, or Chromium was not found";
inline constexpr std::string_view fallbackHeadline =
    "Velandrix could not open a Chromium application window:";

// What opening a window does to the system; tests put recorders in its place.
struct WindowSystem {
    // A status query that follows links; any kind of file counts.
    std::function<bool(const std::string& path)> exists;
    std::function<bool(const std::vector<std::string>& arguments)> start;
    // One line, newline included, in a single write to standard error.
    std::function<void(std::string_view line)> writeError;
    // Whether notices also go to the desktop: when standard error reaches no
    // terminal, nobody reads it.
    bool desktopNotices;
    BrowserLookup lookup = {[](const std::string& name) {
                                const char* value = std::getenv(name.c_str());
                                return std::string(value != nullptr ? value : "");
                            },
                            [](RegistryHive, const std::string&) { return std::string(); }};
    // Where the platform has no fallback program: asks the desktop's shell to
    // open the URL in the default browser, and tells `done` whether it took
    // the URL. The shell may take its time, so `done` may be called later and
    // from another thread.
    std::function<void(const std::string& url, std::function<void(bool opened)> done)> openUrl =
        [](const std::string&, const std::function<void(bool)>& done) { done(false); };
    // Where the platform has no notice program: shows the notice itself. A start
    // failure waits for the person; the fallback notice holds nothing up.
    std::function<void(Notice notice, const std::string& headline, const std::string& detail)>
        showNotice = [](Notice, const std::string&, const std::string&) {};
};

WindowSystem realWindowSystem();

// Starts the first present browser of the platform's table that can be started;
// returns the empty text then, else the not-found error.
std::string openDesktopWindow(const std::string& url, const WindowPlatform& platform,
                              const WindowSystem& system);

// Opens the window on a service that runs; when no browser starts, says so on
// standard error and on the desktop and hands the URL to the default browser instead.
void openWindowOrFallback(const std::string& url, const WindowPlatform& platform,
                          const WindowSystem& system);

// Waits `windowDelay`, then opens the window or falls back as openWindowOrFallback does.
boost::asio::awaitable<void> openWindowLater(std::string url, const WindowPlatform& platform,
                                             WindowSystem system);

}  // namespace velandrix
