// Browser discovery, window launch and desktop notices on recorded status
// queries, registry reads and starts, for the macOS, Linux and Windows tables.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "window/desktop_notice.hpp"
#include "window/desktop_window.hpp"

namespace velandrix {
namespace {

using Arguments = std::vector<std::string>;
const std::string url = "http://localhost:8765/start.html";

using RegistryKey = std::pair<RegistryHive, std::string>;

// Paths that exist, programs that start, the environment, the registry, and
// everything that was asked.
struct FakeSystem {
    std::set<std::string> present;
    bool startsSucceed = true;
    std::vector<std::string> queried;
    std::vector<Arguments> started;
    std::vector<std::string> errors;
    std::vector<std::chrono::steady_clock::time_point> startTimes;
    bool desktopNotices = false;
    std::map<std::string, std::string> environment = {{"HOME", "/Users/ann"}};
    std::map<RegistryKey, std::string> registry;
    std::vector<RegistryKey> registryReads;
    bool shellOpens = true;
    std::vector<std::string> shellOpened;
    std::vector<std::tuple<Notice, std::string, std::string>> notices;

    WindowSystem system() {
        WindowSystem system{[this](const std::string& path) {
                                queried.push_back(path);
                                return present.contains(path);
                            },
                            [this](const Arguments& arguments) {
                                started.push_back(arguments);
                                startTimes.push_back(std::chrono::steady_clock::now());
                                return startsSucceed;
                            },
                            [this](std::string_view line) { errors.emplace_back(line); },
                            desktopNotices};
        system.lookup.environment = [this](const std::string& name) {
            const auto found = environment.find(name);
            return found != environment.end() ? found->second : std::string();
        };
        system.lookup.registryValue = [this](RegistryHive hive, const std::string& key) {
            registryReads.emplace_back(hive, key);
            const auto found = registry.find({hive, key});
            return found != registry.end() ? found->second : std::string();
        };
        system.openUrl = [this](const std::string& url, const std::function<void(bool)>& done) {
            shellOpened.push_back(url);
            done(shellOpens);
        };
        system.showNotice = [this](Notice notice, const std::string& headline,
                                   const std::string& detail) {
            notices.emplace_back(notice, headline, detail);
        };
        return system;
    }
};

Arguments openWith(const std::string& name) {
    return {"/usr/bin/open",         "-n", "-a", name, "--args", "--app=" + url, "--no-first-run",
            "--disable-default-apps"};
}

class DesktopWindowTest : public ::testing::Test {
  protected:
    std::string open(FakeSystem& fake, const WindowPlatform& platform = macOSWindows) {
        return openDesktopWindow(url, platform, fake.system());
    }
};

// The environment with HOME as given, or without HOME.
std::map<std::string, std::string> withHome(const std::optional<std::string>& home) {
    if (!home) return {};
    return {{"HOME", *home}};
}

TEST_F(DesktopWindowTest, MacOSTableStartsTheFirstPresentBrowserByName) {
    struct Case {
        std::set<std::string> present;
        std::string started;
    };
    const Case cases[] = {
        {{"/Applications/Microsoft Edge.app"}, "Microsoft Edge"},
        {{"/Applications/Google Chrome.app", "/Applications/Chromium.app"}, "Google Chrome"},
        {{"/Users/ann/Applications/Chromium.app"}, "Chromium"},
        {{"/Users/ann/Applications/Microsoft Edge.app", "/Applications/Chromium.app"},
         "Microsoft Edge"},
    };
    for (const auto& c : cases) {
        FakeSystem fake{c.present};
        EXPECT_EQ(open(fake), "");
        ASSERT_EQ(fake.started.size(), 1u);
        EXPECT_EQ(fake.started[0], openWith(c.started));
    }
}

TEST_F(DesktopWindowTest, AllSixPathsInOrder) {
    FakeSystem fake;
    EXPECT_EQ(open(fake), "Google Chrome, Microsoft Edge, or Chromium was not found");
    EXPECT_EQ(fake.queried, (std::vector<std::string>{
                                "/Applications/Google Chrome.app",
                                "/Users/ann/Applications/Google Chrome.app",
                                "/Applications/Microsoft Edge.app",
                                "/Users/ann/Applications/Microsoft Edge.app",
                                "/Applications/Chromium.app",
                                "/Users/ann/Applications/Chromium.app",
                            }));
    EXPECT_TRUE(fake.started.empty());
}

TEST_F(DesktopWindowTest, HomeDirectoryForms) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"/", "/Applications/Google Chrome.app"},
        {"/Users/ann/", "/Users/ann/Applications/Google Chrome.app"},
        {"//Users/./ann", "/Users/ann/Applications/Google Chrome.app"},
        {"", "Applications/Google Chrome.app"},
        {std::nullopt, "Applications/Google Chrome.app"},
        {"relative", "relative/Applications/Google Chrome.app"},
    };
    for (const auto& [home, second] : cases) {
        FakeSystem fake{.environment = withHome(home)};
        open(fake);
        ASSERT_EQ(fake.queried.size(), 6u);
        EXPECT_EQ(fake.queried[1], second) << (home ? *home : "unset");
    }
}

TEST_F(DesktopWindowTest, FailedStartsMoveOn) {
    // Every entry starts the same program: when it cannot start, nothing is found.
    FakeSystem fake{{"/Applications/Google Chrome.app", "/Applications/Chromium.app"}, false};
    EXPECT_EQ(open(fake), "Google Chrome, Microsoft Edge, or Chromium was not found");
    EXPECT_EQ(fake.started,
              (std::vector<Arguments>{openWith("Google Chrome"), openWith("Chromium")}));
}

TEST_F(DesktopWindowTest, LinuxTableStartsTheBrowserDirectly) {
    FakeSystem none;
    open(none, linuxWindows);
    EXPECT_EQ(none.queried, (std::vector<std::string>{
                                "/usr/bin/google-chrome-stable",
                                "/usr/bin/google-chrome",
                                "/usr/bin/microsoft-edge-stable",
                                "/usr/bin/microsoft-edge",
                                "/usr/bin/chromium",
                                "/usr/bin/chromium-browser",
                                "/snap/bin/chromium",
                                "/var/lib/flatpak/exports/bin/com.google.Chrome",
                                "/var/lib/flatpak/exports/bin/com.microsoft.Edge",
                                "/var/lib/flatpak/exports/bin/org.chromium.Chromium",
                                "/Users/ann/.local/share/flatpak/exports/bin/com.google.Chrome",
                                "/Users/ann/.local/share/flatpak/exports/bin/com.microsoft.Edge",
                                "/Users/ann/.local/share/flatpak/exports/bin/org.chromium.Chromium",
                            }));
    FakeSystem fake{{"/usr/bin/chromium", "/snap/bin/chromium"}};
    EXPECT_EQ(open(fake, linuxWindows), "");
    EXPECT_EQ(fake.started, (std::vector<Arguments>{{"/usr/bin/chromium", "--app=" + url,
                                                     "--no-first-run", "--disable-default-apps"}}));
}

// Flathub's browsers come after the system's packages, the system-wide
// installation before the per-user one.
TEST_F(DesktopWindowTest, LinuxTableFindsFlatpakBrowsers) {
    struct Case {
        std::optional<std::string> home;
        std::set<std::string> present;
        std::string started;
    };
    const Case cases[] = {
        {"/Users/ann",
         {"/Users/ann/.local/share/flatpak/exports/bin/com.google.Chrome",
          "/var/lib/flatpak/exports/bin/org.chromium.Chromium"},
         "/var/lib/flatpak/exports/bin/org.chromium.Chromium"},
        {"/Users/ann",
         {"/var/lib/flatpak/exports/bin/com.microsoft.Edge",
          "/var/lib/flatpak/exports/bin/org.chromium.Chromium"},
         "/var/lib/flatpak/exports/bin/com.microsoft.Edge"},
        {"/Users/ann/",
         {"/Users/ann/.local/share/flatpak/exports/bin/org.chromium.Chromium"},
         "/Users/ann/.local/share/flatpak/exports/bin/org.chromium.Chromium"},
        {"/Users/ann",
         {"/usr/bin/chromium", "/var/lib/flatpak/exports/bin/com.google.Chrome"},
         "/usr/bin/chromium"},
        {std::nullopt,
         {".local/share/flatpak/exports/bin/com.microsoft.Edge"},
         ".local/share/flatpak/exports/bin/com.microsoft.Edge"},
    };
    for (const auto& c : cases) {
        FakeSystem fake{.present = c.present, .environment = withHome(c.home)};
        EXPECT_EQ(open(fake, linuxWindows), "");
        ASSERT_EQ(fake.started.size(), 1u);
        EXPECT_EQ(fake.started[0], (Arguments{c.started, "--app=" + url, "--no-first-run",
                                              "--disable-default-apps"}));
    }
}

// Runs openWindowLater to its end and tells how long it waited before its first start.
std::chrono::steady_clock::duration runLater(FakeSystem& fake, const WindowPlatform& platform) {
    boost::asio::io_context ioc;
    const auto begin = std::chrono::steady_clock::now();
    boost::asio::co_spawn(ioc, openWindowLater(url, platform, fake.system()),
                          boost::asio::detached);
    ioc.run();
    return fake.startTimes.empty() ? std::chrono::steady_clock::duration::zero()
                                   : fake.startTimes.front() - begin;
}

TEST_F(DesktopWindowTest, NoBrowserMeansANoticeAndTheDefaultBrowserAfterThePause) {
    FakeSystem fake;
    EXPECT_GE(runLater(fake, macOSWindows), windowDelay);
    EXPECT_EQ(fake.errors, (std::vector<std::string>{
                               "Velandrix could not open a Chromium application window: Google "
                               "Chrome, Microsoft Edge, or Chromium was not found\n"}));
    EXPECT_EQ(fake.started, (std::vector<Arguments>{{"/usr/bin/open", url}}));
}

TEST_F(DesktopWindowTest, AStartedBrowserNeedsNoFallback) {
    FakeSystem fake{{"/Applications/Chromium.app"}};
    EXPECT_GE(runLater(fake, macOSWindows), windowDelay);
    EXPECT_TRUE(fake.errors.empty());
    EXPECT_EQ(fake.started, (std::vector<Arguments>{openWith("Chromium")}));
}

TEST_F(DesktopWindowTest, FallbackThatCannotStart) {
    FakeSystem mac{{}, false};
    runLater(mac, macOSWindows);
    EXPECT_EQ(mac.errors.size(), 1u);
    FakeSystem linux{{}, false};
    runLater(linux, linuxWindows);
    EXPECT_EQ(linux.started, (std::vector<Arguments>{{"/usr/bin/xdg-open", url}}));
    ASSERT_EQ(linux.errors.size(), 2u);
    EXPECT_EQ(linux.errors[1], "Velandrix is serving at " + url + "\n");
}

const std::string fallbackDetail = "Google Chrome, Microsoft Edge, or Chromium was not found";

Arguments osascript(const std::string& script, const std::string& headline,
                    const std::string& detail) {
    return {
        "/usr/bin/osascript", "-e", "on run argv", "-e", script, "-e", "end run", headline, detail};
}

Arguments notifySend(const std::string& urgency, const std::string& headline,
                     const std::string& detail) {
    return {"/usr/bin/notify-send",
            "--app-name=Velandrix",
            "--icon=velandrix",
            "--hint=string:desktop-entry:app.velandrix.launcher",
            "--urgency=" + urgency,
            "--",
            headline,
            detail};
}

// Away from a terminal the fallback notice also reaches the desktop: a passing
// notification, before the default browser starts.
TEST_F(DesktopWindowTest, FallbackNoticeIsShownOnTheDesktopAwayFromATerminal) {
    const std::string headline = "Velandrix could not open a Chromium application window:";
    const std::pair<const WindowPlatform*, Arguments> cases[] = {
        {&macOSWindows,
         osascript("display notification (item 2 of argv) with title (item 1 of argv)", headline,
                   fallbackDetail)},
        {&linuxWindows, notifySend("normal", headline, fallbackDetail)},
    };
    for (const auto& [platform, notice] : cases) {
        FakeSystem fake{.desktopNotices = true};
        runLater(fake, *platform);
        ASSERT_EQ(fake.started.size(), 2u);
        EXPECT_EQ(fake.started[0], notice);
        EXPECT_EQ(fake.started[1], platform->fallbackArguments(url));
        EXPECT_EQ(fake.errors.size(), 1u);
    }
    FakeSystem terminal;
    runLater(terminal, linuxWindows);
    EXPECT_EQ(terminal.started, (std::vector<Arguments>{{"/usr/bin/xdg-open", url}}));
}

// A failure to start is an alert that waits for the person; its texts are the
// script's arguments, so quotes or AppleScript in them stay text.
TEST_F(DesktopWindowTest, StartFailureIsAnAlertWithItsTextsAsArguments) {
    const std::string headline = "Velandrix could not start:";
    const std::string detail = "no start.html in /tmp/\"x\" & (do shell script \"touch /tmp/y\")";
    const std::pair<const WindowPlatform*, Arguments> cases[] = {
        {&macOSWindows,
         osascript("display alert (item 1 of argv) message (item 2 of argv) as critical", headline,
                   detail)},
        {&linuxWindows, notifySend("critical", headline, detail)},
    };
    for (const auto& [platform, alert] : cases) {
        FakeSystem fake{.desktopNotices = true};
        showOnDesktop(Notice::startFailure, headline, detail, *platform, fake.system());
        EXPECT_EQ(fake.started, std::vector<Arguments>{alert});
        FakeSystem terminal;
        showOnDesktop(Notice::startFailure, headline, detail, *platform, terminal.system());
        EXPECT_TRUE(terminal.started.empty());
    }
}

const std::string appPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const RegistryKey userChrome = {RegistryHive::currentUser, appPaths + "chrome.exe"};
const RegistryKey machineChrome = {RegistryHive::localMachine, appPaths + "chrome.exe"};
const RegistryKey userEdge = {RegistryHive::currentUser, appPaths + "msedge.exe"};
const RegistryKey machineEdge = {RegistryHive::localMachine, appPaths + "msedge.exe"};

const std::map<std::string, std::string> windowsEnvironment = {
    {"ProgramFiles", "C:\\Program Files"},
    {"ProgramFiles(x86)", "C:\\Program Files (x86)\\"},
    {"LOCALAPPDATA", "C:\\Users\\Jürgen 田中\\AppData\\Local"},
    {"HOME", "/Users/ann"}};

Arguments windowsWindow(const std::string& program) {
    return {program, "--app=" + url, "--no-first-run", "--disable-default-apps"};
}

// App Paths, the current user's before the machine's, Chrome's before Edge's;
// then the installers' folders below the environment's, in the browsers' order.
TEST_F(DesktopWindowTest, WindowsTableAsksAppPathsThenTheInstallersFolders) {
    FakeSystem fake{.environment = windowsEnvironment};
    fake.registry = {{userChrome, "\"C:\\Users\\Jürgen 田中\\Chrome\\chrome.exe\""},
                     {machineChrome, "chrome.exe"},
                     {machineEdge, "C:\\Edge\\msedge.exe"}};
    EXPECT_EQ(open(fake, windowsWindows), fallbackDetail);
    EXPECT_EQ(fake.registryReads,
              (std::vector<RegistryKey>{userChrome, machineChrome, userEdge, machineEdge}));
    EXPECT_EQ(fake.queried,
              (std::vector<std::string>{
                  "C:\\Users\\Jürgen 田中\\Chrome\\chrome.exe",
                  "C:\\Edge\\msedge.exe",
                  "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
                  "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe",
                  "C:\\Users\\Jürgen 田中\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe",
                  "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                  "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
                  "C:\\Users\\Jürgen 田中\\AppData\\Local\\Chromium\\Application\\chrome.exe",
              }));
    EXPECT_TRUE(fake.started.empty());
}

TEST_F(DesktopWindowTest, WindowsTableStartsTheFirstPresentBrowserByItsPath) {
    struct Case {
        std::map<RegistryKey, std::string> registry;
        std::map<std::string, std::string> environment;
        std::set<std::string> present;
        std::string started;
    };
    const std::string edge86 = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
    const std::string chromium = "D:/Users/ann/Local\\Chromium\\Application\\chrome.exe";
    const Case cases[] = {
        // A registration comes before every folder, Edge's before Chrome's folders.
        {{{userEdge, "C:\\Apps\\msedge.exe"}},
         windowsEnvironment,
         {"C:\\Apps\\msedge.exe", "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"},
         "C:\\Apps\\msedge.exe"},
        {{{machineChrome, "\\\\server\\apps\\chrome.exe"}, {userChrome, "C:\\Missing\\chrome.exe"}},
         windowsEnvironment,
         {"\\\\server\\apps\\chrome.exe"},
         "\\\\server\\apps\\chrome.exe"},
        {{}, windowsEnvironment, {edge86}, edge86},
        // Unset, empty and relative folders are not tried; one given with "/" is.
        {{},
         {{"ProgramFiles", ""},
          {"ProgramFiles(x86)", "Program Files"},
          {"LOCALAPPDATA", "D:/Users/ann/Local/"}},
         {"\\Google\\Chrome\\Application\\chrome.exe",
          "Program Files\\Microsoft\\Edge\\Application\\msedge.exe", chromium},
         chromium},
        // A drive's own folder counts; a path relative to a drive's current folder does not.
        {{},
         {{"ProgramFiles", "C:Program Files"}, {"ProgramFiles(x86)", "E:\\"}},
         {"C:Program Files\\Google\\Chrome\\Application\\chrome.exe",
          "E:\\Google\\Chrome\\Application\\chrome.exe"},
         "E:\\Google\\Chrome\\Application\\chrome.exe"},
    };
    for (const auto& c : cases) {
        FakeSystem fake{.present = c.present, .environment = c.environment};
        fake.registry = c.registry;
        EXPECT_EQ(open(fake, windowsWindows), "") << c.started;
        EXPECT_EQ(fake.started, std::vector<Arguments>{windowsWindow(c.started)});
    }
}

// No program opens the default browser on Windows: the shell does, and the
// notices are the launcher's own.
TEST_F(DesktopWindowTest, WindowsFallbackAsksTheShellAndShowsItsOwnNotice) {
    const std::string headline = "Velandrix could not open a Chromium application window:";
    FakeSystem fake{.desktopNotices = true, .environment = windowsEnvironment};
    runLater(fake, windowsWindows);
    EXPECT_TRUE(fake.started.empty());
    EXPECT_EQ(fake.shellOpened, std::vector<std::string>{url});
    EXPECT_EQ(fake.errors, std::vector<std::string>{headline + " " + fallbackDetail + "\n"});
    EXPECT_EQ(fake.notices, (std::vector<std::tuple<Notice, std::string, std::string>>{
                                {Notice::fallback, headline, fallbackDetail}}));

    FakeSystem refused{.environment = windowsEnvironment, .shellOpens = false};
    runLater(refused, windowsWindows);
    EXPECT_EQ(refused.errors.back(), "Velandrix is serving at " + url + "\n");
    EXPECT_TRUE(refused.notices.empty());

    FakeSystem failure{.desktopNotices = true};
    showOnDesktop(Notice::startFailure, "Velandrix could not start:", "no start.html",
                  windowsWindows, failure.system());
    EXPECT_EQ(failure.notices,
              (std::vector<std::tuple<Notice, std::string, std::string>>{
                  {Notice::startFailure, "Velandrix could not start:", "no start.html"}}));
    EXPECT_TRUE(failure.started.empty());
}

// The shell answers on a thread of its own, after the window task that asked
// it has returned and its system is gone: the answer still says where the
// service is.
TEST_F(DesktopWindowTest, TheShellMayAnswerAfterTheFallbackHasReturned) {
    FakeSystem fake{.environment = windowsEnvironment};
    std::function<void(bool)> answer;
    {
        WindowSystem system = fake.system();
        system.openUrl = [&answer](const std::string&, std::function<void(bool)> done) {
            answer = std::move(done);
        };
        openWindowOrFallback(std::string(url), windowsWindows, system);
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(fake.errors.size(), 1u);
    answer(false);
    EXPECT_EQ(fake.errors.back(), "Velandrix is serving at " + url + "\n");
}

}  // namespace
}  // namespace velandrix
