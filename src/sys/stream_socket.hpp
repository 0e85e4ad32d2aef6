// Opening and accepting TCP sockets that a process started by the launcher never inherits.
#pragma once

#include <boost/system/error_code.hpp>

#include "sys/unique_socket.hpp"

namespace velandrix {

// A TCP socket of the given address family, never inherited and kept from
// raising SIGPIPE; invalid on failure, with lastSocketError() set.
UniqueSocket openStreamSocket(int family);

// A socket for a discovery probe: as openStreamSocket, and where the system
// retries a refused connect for seconds (Windows), told not to.
UniqueSocket openProbeSocket(int family);

// Why the last of the calls above failed on this thread, as a POSIX error
// number in the generic category on every platform.
boost::system::error_code lastSocketError();

// Where the system can (macOS), a write to a socket whose peer has gone fails
// without raising SIGPIPE; the process ignores the signal as well, but a library
// or a debugger may have changed that. False when the system refused.
bool keepFromSignalling(NativeSocket socket);

// Makes a write to a socket or pipe whose reader has gone fail rather than end
// the process. Called once, at the start.
void ignoreBrokenPipes();

}  // namespace velandrix
