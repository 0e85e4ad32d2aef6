// Starting a real program: its arguments, streams and descriptors, and what
// becomes of it after it ends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sys/open_file_limit.hpp"
#include "window/process_start.hpp"

namespace velandrix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string waitForRecord(const fs::path& file) {
    for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Children of this process that have ended but were not reaped.
int zombieChildren() {
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        char state;
        int parent;
        fields >> state >> parent;
        if (parent == ::getpid() && state == 'Z') ++zombies;
    }
    return zombies;
}

TEST(ProcessStartTest, StartsWithExactArgumentsNullStreamsAndNoInheritedDescriptors) {
    const fs::path record = fs::temp_directory_path() / ("record-" + std::to_string(::getpid()));
    ::setenv("RECORD_FILE", record.c_str(), 1);
    // Descriptors of ours, opened close-on-exec as the launcher opens everything.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::FILE* file = std::fopen("/proc/self/status", "re");
    // The launcher ignores SIGPIPE; the program it starts must not. Nor may it
    // inherit a signal that the starting thread blocks.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t terminate, before;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &terminate, &before);

    ASSERT_TRUE(startProcess(
        {VELANDRIX_RECORDER, "two words", "--app=http://localhost:8765/x y", "", "$HOME;|*"}));
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    const std::string lines = waitForRecord(record);
    EXPECT_EQ(lines, "arg " VELANDRIX_RECORDER
                     "\narg two words\narg --app=http://localhost:8765/x y\narg \narg $HOME;|*\n"
                     "fd 0 /dev/null\nfd 1 /dev/null\nfd 2 /dev/null\nsigpipe default\n"
                     "blocked none\n");
    ::close(socket);
    std::fclose(file);
    fs::remove(record);

    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(zombieChildren(), 0);
}

TEST(ProcessStartTest, ProgramsThatCannotBeLoadedAreNotStarted) {
    EXPECT_FALSE(startProcess({"/nonexistent/program"}));
    EXPECT_FALSE(startProcess({"/dev/null"}));
    EXPECT_FALSE(startProcess({"recorder"}));  // no search of PATH
    EXPECT_FALSE(startProcess({}));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(zombieChildren(), 0);
}

// The launcher raises only its own soft descriptor limit: a program it starts,
// here a stand-in browser that records `ulimit`, gets the limits it was started with.
TEST(ProcessStartTest, StartedProgramsGetTheDescriptorLimitsTheLauncherWasStartedWith) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max <= 1024)
        GTEST_SKIP() << "the hard descriptor limit leaves nothing to raise";
    const rlimit atStart{1024, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &atStart), 0);
    raiseOpenFileLimit();
    rlimit raised{};
    ::getrlimit(RLIMIT_NOFILE, &raised);
    EXPECT_GT(raised.rlim_cur, 1024u);

    const fs::path dir = fs::temp_directory_path() / ("limits-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "browser")
        << "#!/bin/sh\n{ ulimit -Sn; ulimit -Hn; } >\"$1.partial\" && mv \"$1.partial\" \"$1\"\n";
    fs::permissions(dir / "browser", fs::perms::owner_all);
    ASSERT_TRUE(startProcess({dir / "browser", dir / "record"}));
    const std::string hard =
        before.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(before.rlim_max);
    EXPECT_EQ(waitForRecord(dir / "record"), "1024\n" + hard + "\n");

    ::setrlimit(RLIMIT_NOFILE, &before);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace velandrix
