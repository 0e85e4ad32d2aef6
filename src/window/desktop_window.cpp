// Window opening. It never learns whether a window really appeared: a started
// program is success, and nothing is tried after it.
#include "window/desktop_window.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "window/desktop_notice.hpp"

namespace velandrix {

namespace {

// Said when even the default browser could not be started, where the platform
// asks for it; the copies let it run after the caller has returned.
std::function<void(bool opened)> announceIfUnopened(const std::string& url,
                                                    const WindowPlatform& platform,
                                                    const WindowSystem& system) {
    return [url, announce = platform.announceUnopenedUrl,
            writeError = system.writeError](bool opened) {
        if (!opened && announce) writeError("Velandrix is serving at " + url + "\n");
    };
}

// The platform's program for the default browser, or the desktop's shell.
void openInDefaultBrowser(const std::string& url, const WindowPlatform& platform,
                          const WindowSystem& system) {
    auto done = announceIfUnopened(url, platform, system);
    if (platform.fallbackArguments == nullptr) return system.openUrl(url, std::move(done));
    done(system.start(platform.fallbackArguments(url)));
}

}  // namespace

std::string openDesktopWindow(const std::string& url, const WindowPlatform& platform,
                              const WindowSystem& system) {
    for (const auto& browser : platform.candidates(system.lookup)) {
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
    openInDefaultBrowser(url, platform, system);
}

boost::asio::awaitable<void> openWindowLater(std::string url, const WindowPlatform& platform,
                                             WindowSystem system) {
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, windowDelay);
    co_await pause.async_wait(boost::asio::use_awaitable);
    openWindowOrFallback(url, platform, system);
}

}  // namespace velandrix
