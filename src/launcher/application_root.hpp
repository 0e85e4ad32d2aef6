// Locates the directory that holds the web application's files.
#pragma once

#include <string>

#include "sys/result.hpp"

namespace velandrix {

// What the process was given when it started, captured once before anything else runs.
struct StartupFacts {
    // The first argument after the program name; empty when there is none.
    std::string firstArgument;
    // The path used to start the process: unresolved, possibly relative, possibly empty.
    std::string executablePath;
    // The working directory at start, or why it could not be looked up.
    Result<std::string> workingDirectory;
};

// The first argument's directory when it holds a start.html that is not a
// directory; otherwise the Resources/app directory beside the executable's
// Contents/MacOS folder, or the reason neither qualifies.
Result<std::string> applicationRoot(const StartupFacts& start);

// The bundle whose Contents/MacOS folder holds the executable, as an absolute
// path, or why the executable's path is not known.
Result<std::string> bundleDirectory(const StartupFacts& start);

}  // namespace velandrix
