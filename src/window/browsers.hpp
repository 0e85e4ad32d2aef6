// Where the Chromium-family browsers are installed and how each platform starts
// one as an application window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velandrix {

struct BrowserCandidate {
    std::string path;
    // The name macOS's `open -a` is given; on Linux the browser is started by its path.
    std::string applicationName;
};

// How a notice reaches the desktop: a failure to start must be acknowledged,
// the fallback to the default browser only passes by.
enum class Notice { startFailure, fallback };

struct WindowPlatform {
    // The candidates in the order they are tried, for this home directory.
    std::vector<BrowserCandidate> (*candidates)(std::string_view home);
    // The argument list, program path first, that starts a candidate on the URL.
    std::vector<std::string> (*windowArguments)(const BrowserCandidate& browser,
                                                const std::string& url);
    // The argument list that hands the URL to the system's default browser.
    std::vector<std::string> (*fallbackArguments)(const std::string& url);
    // The argument list that shows a notice, a headline and its detail, on the
    // desktop. Both texts are passed as arguments, never as part of a script.
    std::vector<std::string> (*noticeArguments)(Notice notice, const std::string& headline,
                                                const std::string& detail);
    // Whether to tell where the service is when even the fallback cannot start.
    bool announceUnopenedUrl;
};

extern const WindowPlatform macOSWindows;
extern const WindowPlatform linuxWindows;

// The table of the system the launcher was built for.
const WindowPlatform& thisPlatformWindows();

}  // namespace velandrix
