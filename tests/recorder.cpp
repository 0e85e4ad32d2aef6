// A stand-in for a browser: writes what it was started with to $RECORD_FILE and
// ends. Lines: "arg <argument>" for each argument, "stdin <target>",
// "fd <n> <target>" for every open descriptor, "sigpipe ignored" or
// "sigpipe default", and "blocked none" or "blocked <signal numbers>".
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* file = std::getenv("RECORD_FILE");
    if (file == nullptr) return 2;
    std::string record;
    for (int i = 0; i < argc; ++i) record += "arg " + std::string(argv[i]) + "\n";
    DIR* fds = ::opendir("/proc/self/fd");
    const int listing = ::dirfd(fds);
    for (dirent* entry; (entry = ::readdir(fds)) != nullptr;) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::stoi(name) == listing) continue;
        char target[4096] = {};
        ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
        record += "fd " + name + " " + target + "\n";
    }
    ::closedir(fds);
    struct sigaction pipe {};
    ::sigaction(SIGPIPE, nullptr, &pipe);
    record += pipe.sa_handler == SIG_IGN ? "sigpipe ignored\n" : "sigpipe default\n";
    sigset_t blocked;
    ::sigprocmask(SIG_SETMASK, nullptr, &blocked);
    std::string numbers;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (::sigismember(&blocked, signal) == 1)
            numbers.append(" ").append(std::to_string(signal));
    }
    record += "blocked" + (numbers.empty() ? std::string(" none") : numbers) + "\n";
    // Written under another name and renamed, so a reader never sees half a record.
    const std::string partial = std::string(file) + ".partial";
    std::ofstream(partial) << record;
    return std::rename(partial.c_str(), file) == 0 ? 0 : 1;
}
