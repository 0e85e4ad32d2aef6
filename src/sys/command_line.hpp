// The launcher's first argument, as the user wrote it.
#pragma once

#include <string>

namespace velandrix {

// The first argument after the program's name, in UTF-8; empty when there is
// none. On Windows it comes from the wide command line, split by the system's
// own rules, with "/" between a path's elements; `argc` and `argv`, the C
// runtime's ANSI copy, are not read there.
std::string firstArgumentAtStart(int argc, char** argv);

}  // namespace velandrix
