// The launcher's entry: locate the application files, claim a port, serve them
// until the server is closed. The one place that ends the process on failure.
#include <unistd.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "http/router.hpp"
#include "http/server.hpp"
#include "launcher/application_root.hpp"
#include "launcher/desktop_event_loop.hpp"
#include "launcher/desktop_events.hpp"
#include "launcher/discovery.hpp"
#include "launcher/event_loop.hpp"
#include "launcher/port_range.hpp"
#include "sys/command_line.hpp"
#include "sys/executable_path.hpp"
#include "sys/open_file_limit.hpp"
#include "sys/stream_socket.hpp"
#include "sys/working_directory.hpp"
#include "sys/write_all.hpp"
#include "webservice/control_endpoints.hpp"
#include "webservice/idle_watchdog.hpp"
#include "webservice/routes.hpp"
#include "window/desktop_notice.hpp"
#include "window/desktop_window.hpp"

namespace {

using namespace velandrix;

constexpr auto readHeaderLimit = std::chrono::seconds(10);

constexpr std::string_view startFailureHeadline = "Velandrix could not start:";

// Read afresh at each use: the empty string counts as unset.
bool testMode() {
    const char* value = std::getenv("VELANDRIX_TEST_NO_BROWSER");
    return value != nullptr && value[0] != '\0';
}

[[noreturn]] void fatal(const std::string& error) {
    writeAll(STDERR_FILENO, std::string(startFailureHeadline) + "\n" + error + "\n");
    if (!testMode()) {
        showOnDesktop(Notice::startFailure, std::string(startFailureHeadline), error,
                      thisPlatformWindows(), realWindowSystem());
    }
    std::_Exit(1);
}

// Where the desktop's shell takes the URL on a thread of its own (Windows),
// whether it was asked and when it has answered.
struct ShellAnswer {
    std::atomic<bool> asked{false};
    std::promise<void> answered;
};

WindowSystem awaitingTheShell(WindowSystem system, const std::shared_ptr<ShellAnswer>& answer) {
    system.openUrl = [open = system.openUrl, answer](const std::string& url,
                                                     std::function<void(bool)> done) {
        // The first request is the one waited for.
        if (answer->asked.exchange(true)) return open(url, std::move(done));
        open(url, [done = std::move(done), answer](bool opened) {
            done(opened);
            answer->answered.set_value();
        });
    };
    return system;
}

// A launcher of this version already serves: open a window on it instead.
int handOver(const std::string& found) {
    if (testMode()) return 0;
    if (auto error = openDesktopWindow(found, thisPlatformWindows(), realWindowSystem());
        !error.empty()) {
        fatal(error);
    }
    return 0;
}

// Test mode prints the start URL once every serving thread runs; otherwise the
// window opens after its pause.
void announce(http::Server& server, const std::string& url, const WindowSystem& windows) {
    if (testMode()) {
        boost::asio::post(server.executor(), [url] { writeAll(STDOUT_FILENO, url + "\n"); });
        return;
    }
    boost::asio::co_spawn(server.executor(), openWindowLater(url, thisPlatformWindows(), windows),
                          boost::asio::detached);
}

// On macOS the main thread belongs to AppKit's event loop, through which the
// desktop's reopen and quit arrive, and on Windows to a hidden window's, through
// which the end of the session and a close arrive; the server serves beside it.
// Elsewhere, in test mode, which opens no window, and whenever that loop cannot
// be set up, the server serves on the main thread.
std::string serveUntilClosed(http::Server& server, UniqueSocket listener,
                             const RunningService& service, const WindowSystem& windows) {
    auto serve = [&server, &listener] { return server.serve(std::move(listener)); };
    if (!testMode()) {
        auto events = desktopEvents(service, thisPlatformWindows(), windows);
        if (auto loop = desktopEventLoop(std::move(events))) return serveBeside(*loop, serve);
    }
    return serve();
}

int run(const StartupFacts& start) {
    auto root = applicationRoot(start);
    if (!root.ok()) fatal(root.error);
    // A relative first argument has been resolved, and the start-up facts
    // hold the working directory they need.
    leaveStartingDirectory();
    if (const std::string found = findExisting(); !found.empty()) return handOver(found);

    auto listener = listenAvailable(basePort, portCount);
    if (!listener.ok()) fatal(listener.error);

    LivenessRecord liveness;
    http::Router router;
    addRoutes(router, liveness, root.value);
    http::Server server([&router](const http::Request& request,
                                  http::Reply& reply) { router.serve(request, reply); },
                        readHeaderLimit);
    const std::string url = startUrl(listener.value.port);
    // Made once: on Windows, finding whether a console reads standard error
    // attaches to one and detaches again.
    const auto shell = std::make_shared<ShellAnswer>();
    const auto shellAnswered = shell->answered.get_future();
    const WindowSystem windows = awaitingTheShell(realWindowSystem(), shell);
    announce(server, url, windows);
    WatchdogTicker ticker(server.executor());
    boost::asio::co_spawn(server.executor(),
                          watchIdle(
                              ticker, liveness, [&server] { server.close(); }, WatchdogSettings{}),
                          boost::asio::detached);

    const RunningService service{url, bundleDirectory(start).value, liveness,
                                 [&liveness, &ticker] { endNow(liveness, ticker); }};
    if (auto error = serveUntilClosed(server, std::move(listener.value.socket), service, windows);
        !error.empty()) {
        fatal(error);
    }
    // A shell still busy with the URL is let finish, for a while, rather than
    // ended in the middle of its work with the process.
    if (shell->asked) shellAnswered.wait_for(std::chrono::seconds(5));
    return 0;
}

}  // namespace

#ifdef __APPLE__
int main(int argc, char** argv, char** /*envp*/, char** apple) {
#else
int main(int argc, char** argv) {
    char** apple = nullptr;
#endif
    // A closed pipe or socket must surface as a write error, not end the process.
    ignoreBrokenPipes();
    raiseOpenFileLimit();
    const StartupFacts start{firstArgumentAtStart(argc, argv), executablePathAtStart(apple),
                             workingDirectory()};
    return run(start);
}
