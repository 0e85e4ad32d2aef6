// The path the process was started by, as the kernel handed it over.
#pragma once

#include <string>

namespace velandrix {

// Unresolved and possibly relative; empty when the system passes none. `apple`
// is the string vector that macOS passes after the environment; elsewhere null,
// and the path comes from the auxiliary vector.
std::string executablePathAtStart(char** apple);

}  // namespace velandrix
