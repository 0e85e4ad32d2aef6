// File status through the wide attributes call, which follows links on the path.
// A path that is not UTF-8 names no file.
#include <windows.h>

#include "sys/file_status.hpp"
#include "sys/wide_text.hpp"

namespace velandrix {

Result<FileStatus> fileStatus(const std::string& path) {
    const auto name = widePath(path);
    const DWORD attributes = !name || path.find('\0') != std::string::npos
                                 ? INVALID_FILE_ATTRIBUTES
                                 : ::GetFileAttributesW(name->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return failure<FileStatus>(path + ": no such file or directory");
    }
    return success(FileStatus{(attributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
}

}  // namespace velandrix
