// The browser tables. On macOS every browser is started through /usr/bin/open
// by its application name; the bundle's path only decides whether it is tried.
#include "window/browsers.hpp"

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

std::vector<BrowserCandidate> linuxCandidates(std::string_view /*home*/) {
    return {{"/usr/bin/google-chrome-stable", "Google Chrome"},
            {"/usr/bin/google-chrome", "Google Chrome"},
            {"/usr/bin/microsoft-edge-stable", "Microsoft Edge"},
            {"/usr/bin/microsoft-edge", "Microsoft Edge"},
            {"/usr/bin/chromium", "Chromium"},
            {"/usr/bin/chromium-browser", "Chromium"},
            {"/snap/bin/chromium", "Chromium"}};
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

}  // namespace

const WindowPlatform macOSWindows = {macOSCandidates, macOSWindowArguments, macOSFallbackArguments,
                                     false};
const WindowPlatform linuxWindows = {linuxCandidates, linuxWindowArguments, linuxFallbackArguments,
                                     true};

const WindowPlatform& thisPlatformWindows() {
#ifdef __APPLE__
    return macOSWindows;
#else
    return linuxWindows;
#endif
}

}  // namespace velandrix
