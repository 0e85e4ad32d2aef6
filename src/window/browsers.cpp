// The browser tables. On macOS every browser is started through /usr/bin/open
// by its application name; the bundle's path only decides whether it is tried.
#include "window/browsers.hpp"

#include <utility>

#include "sys/path.hpp"

namespace velandrix {

namespace {

const std::vector<std::string> browserSwitches = {"--no-first-run", "--disable-default-apps"};

std::vector<BrowserCandidate> macOSCandidates(std::string_view home) {
    std::vector<BrowserCandidate> candidates;
    for (std::string_view name : {"Google Chrome", "Microsoft Edge", "Chromium"}) {
        const std::string bundle = "Applications/" + std::string(name) + ".app";
        candidates.push_back({"/" + bundle, std::string(name)});
        candidates.push_back({path::join({home, bundle}), std::string(name)});
    }
    return candidates;
}

std::vector<std::string> macOSWindowArguments(const BrowserCandidate& browser,
                                              const std::string& url) {
    std::vector<std::string> arguments = {"/usr/bin/open",         "-n",     "-a",
                                          browser.applicationName, "--args", "--app=" + url};
    arguments.insert(arguments.end(), browserSwitches.begin(), browserSwitches.end());
    return arguments;
}

std::vector<std::string> macOSFallbackArguments(const std::string& url) {
    return {"/usr/bin/open", url};
}

// AppleScript's own text for each notice; the headline and detail come in as
// the run handler's arguments, so no text of ours can change the script.
std::string appleScriptFor(Notice notice) {
    return notice == Notice::startFailure
               ? "display alert (item 1 of argv) message (item 2 of argv) as critical"
               : "display notification (item 2 of argv) with title (item 1 of argv)";
}

std::vector<std::string> macOSNoticeArguments(Notice notice, const std::string& headline,
                                              const std::string& detail) {
    return {"/usr/bin/osascript",
            "-e",
            "on run argv",
            "-e",
            appleScriptFor(notice),
            "-e",
            "end run",
            headline,
            detail};
}

// The system's packages first, then Flathub's, whose exported commands pass
// their arguments on to the browser: the system-wide installation before the
// per-user one, each in the table's browser order.
std::vector<BrowserCandidate> linuxCandidates(std::string_view home) {
    std::vector<BrowserCandidate> candidates = {
        {"/usr/bin/google-chrome-stable", "Google Chrome"},
        {"/usr/bin/google-chrome", "Google Chrome"},
        {"/usr/bin/microsoft-edge-stable", "Microsoft Edge"},
        {"/usr/bin/microsoft-edge", "Microsoft Edge"},
        {"/usr/bin/chromium", "Chromium"},
        {"/usr/bin/chromium-browser", "Chromium"},
        {"/snap/bin/chromium", "Chromium"}};
    const std::pair<std::string_view, std::string_view> flatpakExports[] = {
        {"", "/var/lib/flatpak/exports/bin"}, {home, ".local/share/flatpak/exports/bin"}};
    for (const auto& [base, exports] : flatpakExports) {
        candidates.push_back({path::join({base, exports, "com.google.Chrome"}), "Google Chrome"});
        candidates.push_back({path::join({base, exports, "com.microsoft.Edge"}), "Microsoft Edge"});
        candidates.push_back({path::join({base, exports, "org.chromium.Chromium"}), "Chromium"});
    }
    return candidates;
}

std::vector<std::string> linuxWindowArguments(const BrowserCandidate& browser,
                                              const std::string& url) {
    std::vector<std::string> arguments = {browser.path, "--app=" + url};
    arguments.insert(arguments.end(), browserSwitches.begin(), browserSwitches.end());
    return arguments;
}

std::vector<std::string> linuxFallbackArguments(const std::string& url) {
    return {"/usr/bin/xdg-open", url};
}

// notify-send asks the desktop's notification service on the session bus; the
// desktop-entry hint lets the desktop show the notice under Velandrix's entry.
std::vector<std::string> linuxNoticeArguments(Notice notice, const std::string& headline,
                                              const std::string& detail) {
    return {"/usr/bin/notify-send",
            "--app-name=Velandrix",
            "--icon=velandrix",
            "--hint=string:desktop-entry:app.velandrix.launcher",
            notice == Notice::startFailure ? "--urgency=critical" : "--urgency=normal",
            "--",
            headline,
            detail};
}

}  // namespace

const WindowPlatform macOSWindows = {macOSCandidates, macOSWindowArguments, macOSFallbackArguments,
                                     macOSNoticeArguments, false};
const WindowPlatform linuxWindows = {linuxCandidates, linuxWindowArguments, linuxFallbackArguments,
                                     linuxNoticeArguments, true};

const WindowPlatform& thisPlatformWindows() {
#ifdef __APPLE__
    return macOSWindows;
#else
    return linuxWindows;
#endif
}

}  // namespace velandrix
