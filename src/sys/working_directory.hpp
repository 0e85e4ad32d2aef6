// The working directory as a user sees it, and absolute forms of paths.
#pragma once

#include <string>
#include <string_view>

#include "sys/result.hpp"

namespace velandrix {

// $PWD when it is absolute and names the same file as "."; otherwise the
// operating system's current directory. Keeps the user's symbolic links.
Result<std::string> workingDirectory();

// Cleans an absolute path; joins a relative one to workingDirectory().
Result<std::string> absolutePath(std::string_view path);

}  // namespace velandrix
