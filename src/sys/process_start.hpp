// What the process was given when it started, captured once before anything else runs.
#pragma once

#include <string>

#include "sys/result.hpp"

namespace velandrix {

struct ProcessStart {
    // The first argument after the program name; empty when there is none.
    std::string firstArgument;
    // The path used to start the process: unresolved, possibly relative, possibly empty.
    std::string executablePath;
    // The working directory at start, or why it could not be looked up.
    Result<std::string> workingDirectory;
};

// `apple` is the string vector that macOS passes after the environment; other
// systems pass null and the executable path comes from the auxiliary vector.
ProcessStart captureProcessStart(int argc, char** argv, char** apple);

}  // namespace velandrix
