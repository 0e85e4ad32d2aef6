// Process start through fork and exec rather than posix_spawn, which cannot
// give the child back the descriptor limit the launcher was started with. A
// close-on-exec pipe tells the parent whether the program was loaded: the child
// writes one byte just before its exec, and the error of any step that fails;
// the pipe closes at a successful exec, and also when the child dies on its
// way.
#include "window/process_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <optional>

#include "sys/open_descriptors.hpp"
#include "sys/open_file_limit.hpp"

extern char** environ;

namespace velandrix {

namespace {

// Children that end are reaped by the kernel, so a long-running launcher
// collects no zombies and never has to wait for anything it started.
void reapChildrenAutomatically() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    action.sa_flags = SA_NOCLDWAIT;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, nullptr);
}

// What the forked child needs, worked out before the fork: the child may make
// only async-signal-safe calls.
struct ChildSetup {
    char* const* argv;
    // The write end of the report pipe.
    int report;
    // The limit to give the program back, if the launcher raised its own.
    std::optional<rlimit> limitAtStart;
};

// What the child writes just before its exec.
constexpr char aboutToExec = 'x';

// Both ends close-on-exec, so no program started meanwhile holds the pipe open.
bool openReportPipe(int ends[2]) {
    if (::pipe(ends) != 0) return false;
    for (int i = 0; i < 2; ++i) ::fcntl(ends[i], F_SETFD, FD_CLOEXEC);
    return true;
}

// The launcher ignores SIGPIPE; the child starts with every signal at its
// default and none blocked.
bool resetSignals() {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigset_t none;
    sigemptyset(&none);
    return ::sigaction(SIGPIPE, &defaults, nullptr) == 0 &&
           ::sigaction(SIGCHLD, &defaults, nullptr) == 0 &&
           ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

bool restoreLimit(const std::optional<rlimit>& limit) {
    return !limit || ::setrlimit(RLIMIT_NOFILE, &*limit) == 0;
}

// Standard streams on the null device. The launcher itself may have been
// started with one of them closed, so the report pipe is first moved above
// them.
bool redirectStandardStreams(int& report) {
    const int moved = ::fcntl(report, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    report = moved;
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return false;
    for (int stream = 0; stream < 3; ++stream) {
        if (::dup2(null, stream) < 0) return false;
    }
    if (null > 2) ::close(null);
    return true;
}

// Runs in the forked child, where only async-signal-safe calls are allowed: the
// launcher has other threads, which the child does not have. Every descriptor
// above the standard streams is marked close-on-exec: what the launcher opens
// is close-on-exec already, but not what it was given, nor, where the system
// cannot accept a socket close-on-exec in one call, a socket accepted by
// another thread just before the fork. Marking comes before the limit is
// restored, so that the sweep taken where no listing can be had reaches every
// descriptor below the launcher's own limit.
[[noreturn]] void becomeProgram(ChildSetup setup) {
    if (redirectStandardStreams(setup.report)) {
        markDescriptorsCloseOnExec(3);
        if (resetSignals() && restoreLimit(setup.limitAtStart) &&
            ::write(setup.report, &aboutToExec, 1) == 1)
            ::execve(setup.argv[0], setup.argv, environ);
    }
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(setup.report, &error, sizeof error);
    ::_exit(127);
}

// The program was loaded when the byte written just before the exec came alone.
// A pipe that closes empty was closed by a child that died before its exec: the
// launcher reaps its children automatically, so their status is not there to
// ask. A child killed between its byte and its exec passes for a program that
// ended at once.
bool programLoaded(int report) {
    char received[1 + sizeof(int)];
    std::size_t total = 0;
    while (total < sizeof received) {
        const ssize_t got = ::read(report, received + total, sizeof received - total);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        total += static_cast<std::size_t>(got);
    }
    return total == 1 && received[0] == aboutToExec;
}

}  // namespace

bool startProcess(const std::vector<std::string>& arguments) {
    static std::once_flag reaping;
    std::call_once(reaping, reapChildrenAutomatically);
    if (arguments.empty() || arguments[0].empty() || arguments[0][0] != '/') return false;
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (!openReportPipe(report)) return false;
    const ChildSetup setup{argv.data(), report[1], openFileLimitAtStart()};
    const pid_t pid = ::fork();
    if (pid == 0) becomeProgram(setup);
    ::close(report[1]);
    const bool loaded = pid > 0 && programLoaded(report[0]);
    ::close(report[0]);
    return loaded;
}

}  // namespace velandrix
