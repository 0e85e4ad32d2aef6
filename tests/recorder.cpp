// A stand-in for a browser: writes what it was started with to $RECORD_FILE and
// ends. Lines: "arg <argument>" for each argument, "fd <n> /dev/null" or
// "fd <n> other" for every open descriptor, "sigpipe ignored" or "sigpipe
// default", and "blocked" followed by the number of each blocked signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool isNullDevice(int fd) {
    struct stat null {};
    struct stat described {};
    return ::stat("/dev/null", &null) == 0 && ::fstat(fd, &described) == 0 &&
           S_ISCHR(described.st_mode) && described.st_rdev == null.st_rdev;
}

// Every descriptor below the hard limit (at most a million), asked one by one:
// no listing of them is found on every system, and one given above the soft
// limit is still open.
std::string openDescriptors() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const int highest = static_cast<int>(std::min<rlim_t>(limit.rlim_max, 1 << 20));
    std::string record;
    for (int fd = 0; fd < highest; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) continue;
        record += "fd ";
        record += std::to_string(fd);
        record += isNullDevice(fd) ? " /dev/null\n" : " other\n";
    }
    return record;
}

std::string blockedSignals() {
    sigset_t blocked;
    ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
    std::string record = "blocked";
    // sigismember is a macro on some systems.
    for (int number = 1; number < 32; ++number) {
        if (sigismember(&blocked, number) != 1) continue;
        record += ' ';
        record += std::to_string(number);
    }
    return record + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = std::getenv("RECORD_FILE");
    if (file == nullptr) return 2;
    std::string record;
    for (int i = 0; i < argc; ++i) record += "arg " + std::string(argv[i]) + "\n";
    record += openDescriptors();
    struct sigaction pipe {};
    ::sigaction(SIGPIPE, nullptr, &pipe);
    record += pipe.sa_handler == SIG_IGN ? "sigpipe ignored\n" : "sigpipe default\n";
    record += blockedSignals();
    // Written under another name and renamed, so a reader never sees half a record.
    const std::string partial = std::string(file) + ".partial";
    std::ofstream(partial) << record;
    return std::rename(partial.c_str(), file) == 0 ? 0 : 1;
}
