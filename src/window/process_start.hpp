// Starting another program without waiting for it.
#pragma once

#include <string>
#include <vector>

namespace velandrix {

// Starts arguments[0], an absolute path, with each element as one argument and
// no shell; its standard streams on /dev/null, none of our descriptors, our
// environment, directory, process group and user, and the descriptor limit the
// launcher was started with (see openFileLimitAtStart). True once the program is
// loaded. The child is never waited for; finished children are reaped by the system.
// On Windows: no handle of ours, not even a standard one, and our environment
// and directory; true once the process is made.
bool startProcess(const std::vector<std::string>& arguments);

}  // namespace velandrix
