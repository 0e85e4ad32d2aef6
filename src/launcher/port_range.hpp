// The launcher's port range on the IPv4 loopback address, and claiming a port of it.
#pragma once

#include <string>
#include <string_view>

#include "sys/result.hpp"
#include "sys/unique_socket.hpp"

namespace velandrix {

inline constexpr int basePort = 8765;
inline constexpr int portCount = 21;

struct Listener {
    UniqueSocket socket;
    int port = 0;
};

// Listens on the first port of first..first+count-1 that 127.0.0.1 can bind.
Result<Listener> listenAvailable(int first, int count);

// "http://localhost:<port><path>": URLs name the host localhost, though the
// launcher binds 127.0.0.1 only.
std::string localUrl(int port, std::string_view path);

// The start page on that port.
std::string startUrl(int port);

}  // namespace velandrix
