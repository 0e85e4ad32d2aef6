// A listening socket on one port of the IPv4 loopback address, which a second
// program can never take over.
#pragma once

#include "sys/unique_socket.hpp"

namespace velandrix {

// Invalid when the port cannot be bound or listened on.
UniqueSocket listenOnLoopback(int port);

}  // namespace velandrix
