// Starting a real program: its arguments, streams, descriptors and signals, and
// what becomes of it after it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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

// Whether a child of this process has ended without being reaped; reaps it.
bool childLeftUnreaped() {
    return ::waitpid(-1, nullptr, WNOHANG) > 0;
}

// The program gets none of the launcher's descriptors: neither those it opens,
// all close-on-exec, nor one it was given without, as its own parent may leave
// it; and none of its signal settings: it ignores SIGPIPE, and may have been
// started with a signal blocked.
TEST(ProcessStartTest, StartsWithExactArgumentsNullStreamsAndNothingElseOfTheLaunchers) {
    const fs::path record = fs::temp_directory_path() / ("record-" + std::to_string(::getpid()));
    ::setenv("RECORD_FILE", record.c_str(), 1);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    const int given = ::open(fs::temp_directory_path().c_str(), O_RDONLY);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t usr1, before;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &before);

    const bool started = startProcess(
        {VELANDRIX_RECORDER, "two words", "--app=http://localhost:8765/x y", "", "$HOME;|*"});
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(started);
    const std::string lines = waitForRecord(record);
    EXPECT_EQ(lines, "arg " VELANDRIX_RECORDER
                     "\narg two words\narg --app=http://localhost:8765/x y\narg \narg $HOME;|*\n"
                     "fd 0 /dev/null\nfd 1 /dev/null\nfd 2 /dev/null\nsigpipe default\nblocked\n");
    ::close(socket);
    ::close(given);
    fs::remove(record);

    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(childLeftUnreaped());
}

TEST(ProcessStartTest, ProgramsThatCannotBeLoadedAreNotStarted) {
    EXPECT_FALSE(startProcess({"/nonexistent/program"}));
    EXPECT_FALSE(startProcess({"/dev/null"}));
    EXPECT_FALSE(startProcess({"recorder"}));  // no search of PATH
    EXPECT_FALSE(startProcess({}));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(childLeftUnreaped());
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
