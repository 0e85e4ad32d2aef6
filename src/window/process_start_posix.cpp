// Process start through fork and exec rather than posix_spawn, which cannot give
// the child back the descriptor limit the launcher was started with. A
// close-on-exec pipe tells the parent whether the program was loaded: it closes
// unread when the exec succeeds and carries errno when it fails.
#include "window/process_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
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

// Both ends close-on-exec, so no program started meanwhile holds the pipe open.
bool openReportPipe(int ends[2]) {
    if (::pipe(ends) != 0) return false;
    for (int i = 0; i < 2; ++i) ::fcntl(ends[i], F_SETFD, FD_CLOEXEC);
    return true;
}

// The launcher ignores SIGPIPE; the child starts with every signal at its default
// and none blocked.
void resetSignals() {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(SIGPIPE, &defaults, nullptr);
    ::sigaction(SIGCHLD, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Standard streams on the null device. The launcher itself may have been started
// with one of them closed, so the report pipe is first moved above them.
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
// above the standard streams is marked close-on-exec: what the launcher opens is
// close-on-exec already, but not what it was given, nor, where the system cannot
// accept a socket close-on-exec in one call, a socket accepted by another thread
// just before the fork. Marking comes before the limit is restored, so that the
// sweep taken where no listing can be had reaches every descriptor below the
// launcher's own limit.
[[noreturn]] void becomeProgram(ChildSetup setup) {
    if (redirectStandardStreams(setup.report)) {
        markDescriptorsCloseOnExec(3);
        resetSignals();
        if (setup.limitAtStart) ::setrlimit(RLIMIT_NOFILE, &*setup.limitAtStart);
        ::execve(setup.argv[0], setup.argv, environ);
    }
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(setup.report, &error, sizeof error);
    ::_exit(127);
}

// Zero bytes mean the pipe closed at a successful exec.
bool programLoaded(int report) {
    int error = 0;
    ssize_t got;
    do got = ::read(report, &error, sizeof error);
    while (got < 0 && errno == EINTR);
    return got == 0;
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
