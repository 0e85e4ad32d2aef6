// Working-directory lookup that prefers $PWD, so that paths the user reached
// through a symbolic link keep that link.
#include "sys/working_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sys/path.hpp"

namespace velandrix {

namespace {

std::string errorText(const char* what) {
    return std::string("cannot read the working directory: ") + what + ": " + std::strerror(errno);
}

Result<std::string> systemWorkingDirectory() {
    // glibc and macOS both allocate a buffer of the right size for a null argument.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) return failure<std::string>(errorText("getcwd"));
    return success<std::string>(cwd.get());
}

}  // namespace

Result<std::string> workingDirectory() {
    const char* pwd = std::getenv("PWD");
    if (pwd != nullptr && pwd[0] == '/') {
        struct stat dot {};
        if (::stat(".", &dot) != 0) return failure<std::string>(errorText("."));
        struct stat named {};
        if (::stat(pwd, &named) == 0 && named.st_dev == dot.st_dev && named.st_ino == dot.st_ino) {
            return success<std::string>(pwd);
        }
    }
    return systemWorkingDirectory();
}

bool isAbsolutePath(std::string_view p) {
    return p.starts_with('/');
}

Result<std::string> absolutePath(std::string_view p) {
    if (isAbsolutePath(p)) return success(path::clean(p));
    auto wd = workingDirectory();
    if (!wd.ok()) return wd;
    return success(path::join({wd.value, p}));
}

void leaveStartingDirectory() {}

}  // namespace velandrix
