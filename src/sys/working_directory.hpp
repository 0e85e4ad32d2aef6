// The working directory as a user sees it, and absolute forms of paths.
#pragma once

#include <string>
#include <string_view>

#include "sys/result.hpp"

namespace velandrix {

// $PWD when it is absolute and names the same file as "."; otherwise the
// operating system's current directory. Keeps the user's symbolic links. On
// Windows the system's current directory, with "/" between its elements.
Result<std::string> workingDirectory();

// A path that names the same file from any working directory: one from the
// root on POSIX systems, one from a drive (C:/) or a share (//server/share/)
// on Windows.
bool isAbsolutePath(std::string_view path);

// Called once the start-up facts and everything relative to the working
// directory have been read. On Windows, where a process's working directory
// cannot be deleted, it moves the working directory to the user's profile, so
// that neither the launcher nor the browser it starts there holds the folder
// it was started in (the install folder from its shortcut, bin from a
// double-click) and an uninstall can remove it. Elsewhere it does nothing: a
// folder in use can be deleted there.
void leaveStartingDirectory();

// Cleans an absolute path, keeping its drive or share; joins a relative one
// to workingDirectory().
Result<std::string> absolutePath(std::string_view path);

}  // namespace velandrix
