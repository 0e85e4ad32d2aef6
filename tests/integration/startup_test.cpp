// Start-up: application root location, port claim, test mode and fatal reporting.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "launcher_process.hpp"

namespace velandrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string bundleStartPage = [] {
    std::ifstream in(fs::path(bundleExecutable).parent_path().parent_path() /
                     "Resources/app/start.html");
    return std::string(std::istreambuf_iterator<char>(in), {});
}();

// Holds a listening socket on a loopback port for the length of a test.
class PortBlocker {
  public:
    explicit PortBlocker(int port) : fd_(listenOnLoopback(port)) {}
    ~PortBlocker() { ::close(fd_); }

  private:
    int fd_;
};

// A bundle whose executable is a link to the built launcher, so its executable
// path lies inside the bundle while the binary stays where it was built.
fs::path makeBundle(const fs::path& at, std::optional<std::string> startPage) {
    fs::create_directories(at / "Contents/MacOS");
    fs::create_symlink(bundleExecutable, at / "Contents/MacOS/run");
    if (startPage) {
        fs::create_directories(at / "Contents/Resources/app");
        std::ofstream(at / "Contents/Resources/app/start.html") << *startPage;
    }
    return at / "Contents/MacOS/run";
}

std::string startPageServedBy(LauncherProcess& launcher) {
    return roundTrip(launcher.port(), get("/start.html")).body;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The error of a connection attempt to a numeric address of either family; 0 when it connected.
int connectError(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        throw std::runtime_error("not an address: " + address);
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int error = ::connect(fd, found->ai_addr, found->ai_addrlen) == 0 ? 0 : errno;
    ::close(fd);
    ::freeaddrinfo(found);
    return error;
}

// A fresh file system on each directory, mounted in a mount namespace that this
// thread, and every launcher it starts, takes for its own: both roots have the
// same inode number on different devices.
class TwinFileSystems {
  public:
    TwinFileSystems(const fs::path& one, const fs::path& other) : one_(one), other_(other) {
        fs::create_directories(one);
        fs::create_directories(other);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", one.c_str(), "tmpfs", 0, nullptr) != 0 ||
            ::mount("tmpfs", other.c_str(), "tmpfs", 0, nullptr) != 0) {
            throw std::runtime_error("cannot mount two file systems");
        }
    }
    ~TwinFileSystems() {
        ::umount2(one_.c_str(), MNT_DETACH);
        ::umount2(other_.c_str(), MNT_DETACH);
    }

  private:
    fs::path one_, other_;
};

ino_t inodeOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

TEST(StartupTest, TestModeServesTheBundleOnTheFirstPort) {
    LauncherProcess launcher;
    EXPECT_EQ(launcher.readStartUrl(), "http://localhost:8765/start.html");
    EXPECT_EQ(startPageServedBy(launcher), bundleStartPage);
    EXPECT_EQ(launcher.standardError(), "");
}

// The app's files are for this machine's own browser: the service answers on
// 127.0.0.1 alone, not on the rest of the loopback range, on another address of
// the machine or on IPv6's loopback.
TEST(StartupTest, OnlyTheIPv4LoopbackAddressIsServed) {
    ASSERT_EQ(std::system("ip address replace 192.0.2.1/32 dev lo"), 0);
    LauncherProcess launcher;
    const int port = launcher.port();
    EXPECT_EQ(roundTrip(port, get("/start.html")).body, bundleStartPage);
    for (const std::string address : {"127.0.0.2", "192.0.2.1", "::1"}) {
        EXPECT_EQ(connectError(address, port), ECONNREFUSED) << address;
    }
}

TEST(StartupTest, TakenPortsAreSkipped) {
    PortBlocker first(8765), second(8766);
    LauncherProcess launcher;
    EXPECT_EQ(launcher.readStartUrl(), "http://localhost:8767/start.html");
}

TEST(StartupTest, TheLastPortOfTheRangeIsUsed) {
    std::vector<std::unique_ptr<PortBlocker>> blockers;
    for (int port = 8765; port <= 8784; ++port)
        blockers.push_back(std::make_unique<PortBlocker>(port));
    LauncherProcess launcher;
    EXPECT_EQ(launcher.readStartUrl(), "http://localhost:8785/start.html");
}

TEST(StartupTest, AllPortsTakenIsFatal) {
    std::vector<std::unique_ptr<PortBlocker>> blockers;
    for (int port = 8765; port <= 8785; ++port)
        blockers.push_back(std::make_unique<PortBlocker>(port));
    LauncherProcess launcher;
    EXPECT_EQ(launcher.waitForExit(), 1);
    EXPECT_EQ(launcher.standardError(),
              "Velandrix could not start:\ncould not open a local Velandrix port\n");
    EXPECT_EQ(launcher.standardOutput(), "");
}

TEST(StartupTest, EmptyTestVariableCountsAsUnset) {
    // Outside test mode the window task runs: with no browser to start, it says
    // so after its pause, and where the service is once the fallback fails too.
    LauncherProcess launcher(
        {.environment = {{"VELANDRIX_TEST_NO_BROWSER", ""}}, .hideBrowsers = true});
    EXPECT_EQ(launcher.readStartUrl(1s), "");
    std::string error;
    const auto overdue = Clock::now() + 10s;
    while (error.find("serving") == std::string::npos && Clock::now() < overdue) {
        std::this_thread::sleep_for(20ms);
        error = launcher.standardError();
    }
    EXPECT_EQ(error,
              "Velandrix could not open a Chromium application window: Google Chrome, Microsoft "
              "Edge, or Chromium was not found\n"
              "Velandrix is serving at http://localhost:8765/start.html\n");
    EXPECT_EQ(roundTrip(8765, get("/start.html")).status, 200);
}

// The window opens 400 ms after the service starts, so the browser's first
// request finds it serving. Counted from the launcher's own start, which comes
// first, the pause is at least that long however slow the machine. The one
// browser the launcher can find here is a stand-in that records its start.
TEST(StartupTest, TheWindowOpensAPauseAfterTheStart) {
    TempDir home;
    const auto exports = home.path() / ".local/share/flatpak/exports/bin";
    fs::create_directories(exports);
    fs::create_symlink(VELANDRIX_RECORDER, exports / "org.chromium.Chromium");
    const auto record = home.path() / "record";
    const auto start = Clock::now();
    LauncherProcess launcher({.environment = {{"VELANDRIX_TEST_NO_BROWSER", std::nullopt},
                                              {"HOME", home.path().string()},
                                              {"RECORD_FILE", record.string()}},
                              .hideBrowsers = true});
    while (!fs::exists(record) && Clock::now() - start < 30s) std::this_thread::sleep_for(5ms);
    EXPECT_GE(Clock::now() - start, 400ms);
    EXPECT_NE(contentOf(record).find("\narg --app=http://localhost:8765/start.html\n"),
              std::string::npos)
        << contentOf(record);
}

// The start URL cannot be written when nobody reads standard output; the
// launcher serves all the same.
TEST(StartupTest, AStartUrlThatCannotBeWrittenIsPassedOver) {
    LauncherProcess launcher({.unreadStandardOutput = true});
    ASSERT_FALSE(launcher.waitForExit(500ms).has_value()) << launcher.standardError();
    Response reply;
    for (int i = 0; i < 500 && reply.status == 0; ++i) {
        try {
            reply = roundTrip(8765, get("/start.html"));
        } catch (const std::runtime_error&) {
            std::this_thread::sleep_for(20ms);
        }
    }
    EXPECT_EQ(reply.body, bundleStartPage);
}

// Started with the soft limit of 256 that macOS gives a program from the desktop,
// the launcher raises it: a page's worth of connections more than that still
// leaves it room to open files.
TEST(StartupTest, ALowSoftLimitOnDescriptorsIsRaised) {
    LauncherProcess launcher({.softOpenFileLimit = 256});
    const int port = launcher.port();
    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 0; i < 300; ++i) crowd.push_back(std::make_unique<Client>(port));
    const Response reply = roundTrip(port, get("/start.html"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, bundleStartPage);
    EXPECT_EQ(launcher.standardError(), "");
}

TEST(StartupTest, PortInTimeWaitIsBoundAgain) {
    {
        LauncherProcess launcher;
        // The server closes first, so its side of the connection lingers in TIME_WAIT.
        Client client(launcher.port());
        client.send(get("/start.html", "Connection: close\r\n"));
        EXPECT_EQ(client.read().status, 200);
        EXPECT_TRUE(client.closedWithoutReply(2s));
    }
    LauncherProcess next;
    EXPECT_EQ(next.readStartUrl(), "http://localhost:8765/start.html");
}

TEST(ApplicationRootTest, FirstArgumentInItsManyForms) {
    TempDir dir;
    dir.write("w/site/start.html", "from the argument");
    fs::create_directories(dir.path() / "w/x");
    const auto w = dir.path() / "w";
    for (const std::string& argument : std::vector<std::string>{
             "site", "site/", "./site", (w / "site/").string(), (w / "x/../site").string()}) {
        LauncherProcess launcher({.arguments = {argument}, .workingDirectory = w});
        EXPECT_EQ(startPageServedBy(launcher), "from the argument") << argument;
    }
}

// The root keeps the link that PWD goes through, also when PWD itself is the
// link: once the link points elsewhere, the files come from there.
TEST(ApplicationRootTest, RelativeArgumentKeepsTheLinkInTheUsersWorkingDirectory) {
    struct Case {
        std::string link, pointsTo, pointsLater, pwd;
    };
    const Case cases[] = {{"l", "r", "r2", "l/w"}, {"lw", "r/w", "r2/w", "lw"}};
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("r/w/site/start.html", "where the link pointed at start");
        dir.write("r2/w/site/start.html", "where the link points now");
        fs::create_directory_symlink(dir.path() / c.pointsTo, dir.path() / c.link);
        LauncherProcess launcher({.arguments = {"site"},
                                  .workingDirectory = dir.path() / "r/w",
                                  .environment = {{"VELANDRIX_TEST_NO_BROWSER", "1"},
                                                  {"PWD", (dir.path() / c.pwd).string()}}});
        ASSERT_EQ(startPageServedBy(launcher), "where the link pointed at start") << c.pwd;
        fs::create_directory_symlink(dir.path() / c.pointsLater, dir.path() / "next");
        fs::rename(dir.path() / "next", dir.path() / c.link);
        EXPECT_EQ(startPageServedBy(launcher), "where the link points now") << c.pwd;
    }
}

// Same inode number, another device: PWD names another directory and is passed over.
TEST(ApplicationRootTest, PwdOnAnotherFileSystemIsNotTheWorkingDirectory) {
    TempDir dir;
    const auto real = dir.path() / "real", other = dir.path() / "other";
    TwinFileSystems mounts(real, other);
    ASSERT_EQ(inodeOf(real), inodeOf(other));
    dir.write("real/site/start.html", "the working directory's");
    dir.write("other/site/start.html", "the other file system's");
    LauncherProcess launcher(
        {.arguments = {"site"},
         .workingDirectory = real,
         .environment = {{"VELANDRIX_TEST_NO_BROWSER", "1"}, {"PWD", other.string()}}});
    EXPECT_EQ(startPageServedBy(launcher), "the working directory's");
}

TEST(ApplicationRootTest, ArgumentsThatDoNotQualifyLeaveItToTheBundle) {
    TempDir dir;
    fs::create_directories(dir.path() / "dirpage/start.html");
    fs::create_directories(dir.path() / "empty");
    dir.write("file", "x");
    dir.write("dangling/placeholder", "");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling/start.html");
    for (std::string argument : {(dir.path() / "dirpage").string(), (dir.path() / "empty").string(),
                                 (dir.path() / "file").string(), (dir.path() / "missing").string(),
                                 (dir.path() / "dangling").string(), std::string()}) {
        LauncherProcess launcher({.arguments = {argument}});
        EXPECT_EQ(startPageServedBy(launcher), bundleStartPage) << argument;
        EXPECT_EQ(launcher.standardError(), "") << argument;
    }
}

TEST(ApplicationRootTest, LinkedStartPageQualifies) {
    TempDir dir;
    dir.write("elsewhere/page.html", "linked page");
    fs::create_directories(dir.path() / "site");
    fs::create_symlink(dir.path() / "elsewhere/page.html", dir.path() / "site/start.html");
    LauncherProcess launcher({.arguments = {(dir.path() / "site").string()}});
    EXPECT_EQ(startPageServedBy(launcher), "linked page");
}

TEST(ApplicationRootTest, BundleCandidateComesFromTheUnresolvedExecutablePath) {
    TempDir dir;
    const auto run = makeBundle(dir.path() / "L.app", "the link's own bundle");
    LauncherProcess launcher({.executable = run.string()});
    EXPECT_EQ(startPageServedBy(launcher), "the link's own bundle");
}

// The files are looked for before a running launcher is: one that already
// serves does not stand in for missing files.
TEST(ApplicationRootTest, MissingFilesNameTheBundleCandidate) {
    TempDir dir;
    const auto run = makeBundle(dir.path() / "A.app", std::nullopt);
    for (const bool anotherServes : {false, true}) {
        std::optional<LauncherProcess> other;
        if (anotherServes) {
            ASSERT_EQ(other.emplace().port(), 8765);
        }
        LauncherProcess launcher(
            {.executable = run.string(), .arguments = {(dir.path() / "nothing").string()}});
        EXPECT_EQ(launcher.waitForExit(), 1) << anotherServes;
        EXPECT_EQ(launcher.standardError(),
                  "Velandrix could not start:\nVelandrix application files were not found in " +
                      (dir.path() / "A.app/Contents/Resources/app").string() + "\n")
            << anotherServes;
        EXPECT_EQ(launcher.standardOutput(), "") << anotherServes;
    }
}

TEST(ApplicationRootTest, RelativeExecutablePathUsesTheUsersWorkingDirectory) {
    TempDir dir;
    // r/w is the real directory; l is a link to r, so l/w names the same place.
    fs::create_directories(dir.path() / "r/w");
    fs::create_symlink(dir.path() / "r", dir.path() / "l");
    makeBundle(dir.path() / "r/w/x.app", std::nullopt);
    const auto physical = dir.path() / "r/w";
    const auto logical = dir.path() / "l/w";
    const std::pair<std::optional<std::string>, fs::path> cases[] = {
        {logical.string(), logical},
        {std::nullopt, physical},
        {dir.path().string(), physical},  // PWD names another directory
        {"relative/path", physical},
    };
    for (const auto& [pwd, expectedBase] : cases) {
        LauncherProcess launcher(
            {.executable = "x.app/Contents/MacOS/run",
             .workingDirectory = physical,
             .environment = {{"VELANDRIX_TEST_NO_BROWSER", "1"}, {"PWD", pwd}}});
        EXPECT_EQ(launcher.waitForExit(), 1);
        EXPECT_EQ(launcher.standardError(),
                  "Velandrix could not start:\nVelandrix application files were not found in " +
                      (expectedBase / "x.app/Contents/Resources/app").string() + "\n")
            << (pwd ? *pwd : "PWD unset");
    }
}

}  // namespace
}  // namespace velandrix::testing
