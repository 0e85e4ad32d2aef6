// Opening TCP sockets that a process started by the launcher never inherits.
#pragma once

#include "sys/unique_fd.hpp"

namespace velandrix {

// A TCP socket of the given address family, close-on-exec; invalid on failure,
// with errno set.
UniqueFd openStreamSocket(int family);

}  // namespace velandrix
