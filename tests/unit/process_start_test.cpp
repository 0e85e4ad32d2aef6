// Starting a real program: its arguments, streams, descriptors and signals, and
// what becomes of it after it ends; on Linux also with close_range refused, as a
// kernel before 5.11 or a seccomp profile refuses it, and with /proc no procfs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#endif

#include "sys/open_file_limit.hpp"
#include "window/process_start.hpp"

namespace velandrix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string waitForRecord(const fs::path& file) {
    for (int i = 0; i < 3000 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether a child of this process has ended without being reaped; reaps it.
bool childLeftUnreaped() {
    return ::waitpid(-1, nullptr, WNOHANG) > 0;
}

// The descriptor lines of a record.
std::string descriptorsIn(const std::string& record) {
    std::istringstream lines(record);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("fd ", 0) == 0) kept += line + "\n";
    }
    return kept;
}

// What a child of the test is refused besides close_range: listing its
// descriptors with getdents64, so that the sweep is taken; and marking a
// descriptor close-on-exec from killMarkingFrom up, but for `spared`: that ends
// it at once, so that a child that marks descriptors nobody opened is seen.
// `emptyListing` puts an empty directory in the listing's place, as where /proc
// is no procfs.
struct Refusals {
    bool listing = false;
    int killMarkingFrom = INT_MAX;
    int spared = -1;
    bool emptyListing = false;
};

#if defined(__linux__)
bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    return written;
}

// Gives the process a mount namespace of its own, whose mounts it may change.
// Without the privilege, it becomes root of a user namespace of its own first,
// where the system lets users make one and the process has a single thread,
// which the thread sanitizer's is not.
bool enterMountNamespace() {
    if (::unshare(CLONE_NEWNS) == 0) return true;
    const auto uid = std::to_string(::getuid());
    const auto gid = std::to_string(::getgid());
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
           writeFile("/proc/self/uid_map", "0 " + uid + " 1") &&
           writeFile("/proc/self/setgroups", "deny") &&
           writeFile("/proc/self/gid_map", "0 " + gid + " 1");
}

// Covers /proc, in a mount namespace of the process's own, with a tmpfs that
// holds an empty self/fd.
bool coverProcWithEmptyListing() {
    return enterMountNamespace() &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && ::mkdir("/proc/self", 0755) == 0 &&
           ::mkdir("/proc/self/fd", 0755) == 0;
}

// A seccomp filter, kept by the programs the process starts. The test makes only
// native system calls, so the architecture goes unchecked; an argument's lower
// half is the first word of it on the little-endian machines this runs on.
bool refuse(const Refusals& refusals) {
    constexpr auto number = offsetof(seccomp_data, nr);
    constexpr auto fd = offsetof(seccomp_data, args[0]);
    constexpr auto command = offsetof(seccomp_data, args[1]);
    const std::uint32_t listing = refusals.listing ? SECCOMP_RET_ERRNO | ENOSYS : SECCOMP_RET_ALLOW;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, number),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getdents64, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, listing),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 6),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, command),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETFD, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, fd),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(refusals.spared), 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, static_cast<std::uint32_t>(refusals.killMarkingFrom), 0,
                 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (refusals.emptyListing && !coverProcWithEmptyListing()) return false;
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}
#else
// Elsewhere nothing can be refused, and there is no close_range to refuse.
bool refuse(const Refusals&) {
    return false;
}
#endif

// The soft and hard limits as high as this process may set them: "unlimited"
// where the system takes it (macOS 12 and later), the kernel's ceiling where the
// test runs as root on Linux, otherwise the hard limit.
void raiseLimitAsFarAsAllowed() {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_NOFILE, &unlimited) == 0) return;
    rlim_t ceiling = 0;
    if (std::ifstream("/proc/sys/fs/nr_open") >> ceiling) {
        const rlimit highest{ceiling, ceiling};
        if (::setrlimit(RLIMIT_NOFILE, &highest) == 0) return;
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// How a child of the test starts the recorder.
struct ConfinedStart {
    const char* name;
    // The soft limit the recorder is started under; 0 for as high as allowed.
    rlim_t softLimit;
    // A descriptor that the child holds without close-on-exec.
    int given;
    Refusals refusals;
    // Whether the case means anything where nothing can be refused.
    bool needsRefusals;
};

// What the child of the test reports: 'y' or 'n' for what startProcess said,
// 's' when it could not refuse what the case needs, 'e' when it could not be set
// up; nothing when it died.
char startFromChild(const ConfinedStart& start, const fs::path& record) {
    int result[2];
    if (::pipe(result) != 0) return 'e';
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        ::fcntl(result[1], F_SETFD, FD_CLOEXEC);
        ::setenv("RECORD_FILE", record.c_str(), 1);
        raiseLimitAsFarAsAllowed();
        const int opened = ::open(fs::temp_directory_path().c_str(), O_RDONLY);
        char outcome = 'e';
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = start.softLimit == 0 ? limit.rlim_cur : start.softLimit;
        const bool given = ::dup2(opened, start.given) == start.given;
        ::close(opened);
        if (given && ::setrlimit(RLIMIT_NOFILE, &limit) == 0) {
            const bool refused = refuse(start.refusals);
            if (!refused && start.needsRefusals)
                outcome = 's';
            else
                outcome = startProcess({VELANDRIX_RECORDER}) ? 'y' : 'n';
        }
        [[maybe_unused]] const auto written = ::write(result[1], &outcome, 1);
        ::_exit(0);
    }
    ::close(result[1]);
    char outcome = 0;
    if (child < 0 || ::read(result[0], &outcome, 1) != 1) outcome = 0;
    ::close(result[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return outcome;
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

// Where close_range is missing or refused, the child marks only the descriptors
// that are open: it lists them. The child is ended at its first marking of a
// descriptor from 2048 up that nobody opened, so a sweep up to the limit ends it
// whatever the limit, and the cost of the start cannot grow with the limit. A
// descriptor given above the soft limit is listed too; where no listing can be
// had, or where the listing is an empty directory that lists nothing true, the
// sweep still reaches every descriptor below the limit.
TEST(ProcessStartTest, StartedProgramsGetNoDescriptorWhateverTheLimitWhereCloseRangeIsRefused) {
    const ConfinedStart starts[] = {
        {"under the highest limit the test can set", 0, 3000, {false, 2048, 3000}, false},
        {"with a descriptor above the soft limit", 1500, 3000, {false, 2048, 3000}, false},
        {"by the sweep where no listing can be had", 1500, 1000, {true, 2048, 1000}, true},
        {"by the sweep where /proc is no procfs", 1500, 1000, {false, 2048, 1000, true}, true},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        const fs::path record =
            fs::temp_directory_path() / ("confined-" + std::to_string(::getpid()));
        const char outcome = startFromChild(start, record);
        if (outcome == 's') continue;
        ASSERT_EQ(outcome, 'y');
        EXPECT_EQ(descriptorsIn(waitForRecord(record)),
                  "fd 0 /dev/null\nfd 1 /dev/null\nfd 2 /dev/null\n");
        fs::remove(record);
    }
}

// A child that dies before its exec, here as it marks the descriptor it was given,
// leaves the report pipe empty, as a successful exec does; it is no started
// program, so the next browser is tried.
TEST(ProcessStartTest, AChildThatDiesBeforeItsExecStartsNothing) {
    const fs::path record = fs::temp_directory_path() / ("killed-" + std::to_string(::getpid()));
    const char outcome = startFromChild({"killed", 1500, 1000, {false, 1000, -1}, true}, record);
    if (outcome == 's') GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_EQ(outcome, 'n');
    EXPECT_FALSE(fs::exists(record));
}

}  // namespace
}  // namespace velandrix
