// Process start through posix_spawn, which reports a program that cannot be
// loaded and reaps the half-made child itself.
#include "window/process_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <mutex>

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

class SpawnSettings {
  public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
        // Everything we open is close-on-exec already; this also covers what we were given.
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
#endif
        ::posix_spawnattr_init(&attributes_);
        // The launcher ignores SIGPIPE; the child starts with every signal at its default.
        sigset_t defaults, none;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef __APPLE__
        // Everything we open is close-on-exec already; this also covers what we were given.
        flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
        ::posix_spawnattr_setflags(&attributes_, flags);
    }
    ~SpawnSettings() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* actions() const {
        return &actions_;
    }
    const posix_spawnattr_t* attributes() const {
        return &attributes_;
    }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

bool startProcess(const std::vector<std::string>& arguments) {
    static std::once_flag reaping;
    std::call_once(reaping, reapChildrenAutomatically);
    if (arguments.empty() || arguments[0].empty() || arguments[0][0] != '/') return false;
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const SpawnSettings settings;
    pid_t pid = 0;
    return ::posix_spawn(&pid, argv[0], settings.actions(), settings.attributes(), argv.data(),
                         environ) == 0;
}

}  // namespace velandrix
