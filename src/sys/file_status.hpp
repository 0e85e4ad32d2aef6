// The status of a path, following symbolic links.
#pragma once

#include <string>

#include "sys/result.hpp"

namespace velandrix {

struct FileStatus {
    bool isDirectory = false;
};

// Fails when the path, or the target of a link on it, is missing or cannot be examined.
Result<FileStatus> fileStatus(const std::string& path);

}  // namespace velandrix
