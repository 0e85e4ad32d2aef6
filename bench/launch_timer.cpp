// Times launches of the launcher without a shell in between, whose own fork
// would be counted otherwise: "start" is from the spawn until the first port
// accepts a connection, "handover" from the spawn until a second launch exits.
// Prints one time in microseconds per launch.
// Usage: launch_timer start|handover LAUNCHER COUNT [ROOT]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned short firstPort = 8765;

bool portAccepts() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(firstPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

pid_t spawn(const char* launcher, const char* root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(launcher), const_cast<char*>(root), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, launcher, &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

long long microsecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// Polls with short pauses, so that the poller does not take a core from the launcher.
long long timeStart(const char* launcher, const char* root) {
    const auto start = Clock::now();
    const pid_t pid = spawn(launcher, root);
    if (pid < 0) return -1;
    while (!portAccepts()) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    const long long took = microsecondsSince(start);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return took;
}

long long timeHandover(const char* launcher) {
    const auto start = Clock::now();
    const pid_t pid = spawn(launcher, nullptr);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || status != 0) return -1;
    return microsecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: launch_timer start|handover LAUNCHER COUNT [ROOT]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const char* root = argc > 4 ? argv[4] : nullptr;
    ::setenv("VELANDRIX_TEST_NO_BROWSER", "1", 1);
    for (int i = 0; i < std::atoi(argv[3]); ++i) {
        const long long took = mode == "start" ? timeStart(argv[2], root) : timeHandover(argv[2]);
        if (took < 0) {
            std::fprintf(stderr, "launch_timer: launch %d failed\n", i + 1);
            return 1;
        }
        std::printf("%lld\n", took);
    }
    return 0;
}
