// Where the Chromium-family browsers are installed and how each platform starts
// one as an application window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velandrix {

struct BrowserCandidate {
    std::string path;
    // The name macOS's `open -a` is given; on Linux and Windows the browser is
    // started by its path.
    std::string applicationName;
};

enum class RegistryHive { currentUser, localMachine };

// What a table looks its browsers up in, asked afresh at every search.
struct BrowserLookup {
    // An environment variable's value; empty when it is unset.
    std::function<std::string(const std::string& name)> environment;
    // The default value of a key under the hive, environment variables in it
    // expanded; empty when there is none. Only Windows has a registry.
    std::function<std::string(RegistryHive hive, const std::string& key)> registryValue;
};

// How a notice reaches the desktop: a failure to start must be acknowledged,
// the fallback to the default browser only passes by.
enum class Notice { startFailure, fallback };

struct WindowPlatform {
    // The candidates in the order they are tried.
    std::vector<BrowserCandidate> (*candidates)(const BrowserLookup& lookup);
    // The argument list, program path first, that starts a candidate on the URL.
    std::vector<std::string> (*windowArguments)(const BrowserCandidate& browser,
                                                const std::string& url);
    // The argument list that hands the URL to the system's default browser;
    // null where the desktop's shell is asked to open the URL instead.
    std::vector<std::string> (*fallbackArguments)(const std::string& url);
    // The argument list that shows a notice, a headline and its detail, on the
    // desktop. Both texts are passed as arguments, never as part of a script.
    // Null where the launcher shows the notice itself.
    std::vector<std::string> (*noticeArguments)(Notice notice, const std::string& headline,
                                                const std::string& detail);
    // Whether to tell where the service is when even the fallback cannot start.
    bool announceUnopenedUrl;
};

extern const WindowPlatform macOSWindows;
extern const WindowPlatform linuxWindows;
extern const WindowPlatform windowsWindows;

// The table of the system the launcher was built for.
const WindowPlatform& thisPlatformWindows();

}  // namespace velandrix
