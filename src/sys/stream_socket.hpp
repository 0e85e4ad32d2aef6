// Opening and accepting TCP sockets that a process started by the launcher never inherits.
#pragma once

#include "sys/unique_fd.hpp"

namespace velandrix {

// A TCP socket of the given address family, close-on-exec and kept from raising
// SIGPIPE; invalid on failure, with errno set.
UniqueFd openStreamSocket(int family);

// A connection taken from the listening socket: non-blocking, close-on-exec and
// kept from raising SIGPIPE; invalid when none was taken, with errno set.
UniqueFd acceptConnection(int listener);

// Where the system can (macOS), a write to a socket whose peer has gone fails
// without raising SIGPIPE; the process ignores the signal as well, but a library
// or a debugger may have changed that. False when the system refused.
bool keepFromSignalling(int fd);

}  // namespace velandrix
