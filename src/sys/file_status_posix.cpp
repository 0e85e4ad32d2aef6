// File status through stat(2), which follows symbolic links.
#include "sys/file_status.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace velandrix {

Result<FileStatus> fileStatus(const std::string& path) {
    struct stat st {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) {
        return failure<FileStatus>(path + ": " + std::strerror(errno ? errno : EINVAL));
    }
    return success(FileStatus{S_ISDIR(st.st_mode)});
}

}  // namespace velandrix
