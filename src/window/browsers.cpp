// The browser tables. On macOS every browser is started through /usr/bin/open
// by its application name; the bundle's path only decides whether it is tried.
// On Linux and Windows the browser is started by its path.
#include "window/browsers.hpp"

#include <string_view>
#include <tuple>
#include <utility>

#include "sys/ascii.hpp"
#include "sys/path.hpp"

namespace velandrix {

namespace {

const std::vector<std::string> browserSwitches = {"--no-first-run", "--disable-default-apps"};

std::vector<BrowserCandidate> macOSCandidates(const BrowserLookup& lookup) {
    const std::string home = lookup.environment("HOME");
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
std::vector<BrowserCandidate> linuxCandidates(const BrowserLookup& lookup) {
    const std::string home = lookup.environment("HOME");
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

std::vector<std::string> directWindowArguments(const BrowserCandidate& browser,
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

constexpr std::string_view appPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// A drive's path ("C:\", "C:/") or a share's ("\\server\share"). Anything else
// would be looked up against the working directory, which may be any folder.
bool isAbsoluteOnWindows(std::string_view path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 3 && isAsciiAlpha(path[0]) && path[1] == ':' && separator(path[2])) {
        return true;
    }
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

// An App Paths value may come in quotes, as a command line's program would.
std::string unquoted(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The programs that installers register under App Paths, the current user's
// registration before the machine's.
void addRegisteredBrowsers(const BrowserLookup& lookup, std::vector<BrowserCandidate>& candidates) {
    const std::pair<std::string_view, std::string_view> programs[] = {
        {"chrome.exe", "Google Chrome"}, {"msedge.exe", "Microsoft Edge"}};
    for (const auto& [program, name] : programs) {
        for (const RegistryHive hive : {RegistryHive::currentUser, RegistryHive::localMachine}) {
            const std::string path =
                unquoted(lookup.registryValue(hive, std::string(appPaths) + std::string(program)));
            if (isAbsoluteOnWindows(path)) candidates.push_back({path, std::string(name)});
        }
    }
}

// The folders that the browsers' installers choose, each below a folder that the
// environment names; one whose variable is unset or not absolute is not tried.
void addInstalledBrowsers(const BrowserLookup& lookup, std::vector<BrowserCandidate>& candidates) {
    constexpr std::string_view chrome = "Google\\Chrome\\Application\\chrome.exe";
    constexpr std::string_view edge = "Microsoft\\Edge\\Application\\msedge.exe";
    const std::tuple<std::string_view, std::string_view, std::string_view> installed[] = {
        {"ProgramFiles", chrome, "Google Chrome"},
        {"ProgramFiles(x86)", chrome, "Google Chrome"},
        {"LOCALAPPDATA", chrome, "Google Chrome"},
        {"ProgramFiles(x86)", edge, "Microsoft Edge"},
        {"ProgramFiles", edge, "Microsoft Edge"},
        {"LOCALAPPDATA", "Chromium\\Application\\chrome.exe", "Chromium"}};
    for (const auto& [variable, below, name] : installed) {
        std::string folder = lookup.environment(std::string(variable));
        if (!isAbsoluteOnWindows(folder)) continue;
        while (folder.ends_with('\\') || folder.ends_with('/')) folder.pop_back();
        candidates.push_back({folder + "\\" + std::string(below), std::string(name)});
    }
}

std::vector<BrowserCandidate> windowsCandidates(const BrowserLookup& lookup) {
    std::vector<BrowserCandidate> candidates;
    addRegisteredBrowsers(lookup, candidates);
    addInstalledBrowsers(lookup, candidates);
    return candidates;
}

}  // namespace

const WindowPlatform macOSWindows = {macOSCandidates, macOSWindowArguments, macOSFallbackArguments,
                                     macOSNoticeArguments, false};
const WindowPlatform linuxWindows = {linuxCandidates, directWindowArguments, linuxFallbackArguments,
                                     linuxNoticeArguments, true};
// The shell opens the default browser, and the launcher shows its notices itself.
const WindowPlatform windowsWindows = {windowsCandidates, directWindowArguments, nullptr, nullptr,
                                       true};

}  // namespace velandrix
