// SO_REUSEADDR lets a port whose old connections linger in TIME_WAIT be bound
// again; SO_REUSEPORT stays off, so a port that another launcher listens on is
// never shared.
#include "launcher/loopback_listener.hpp"

#include "sys/socket_headers.hpp"
#include "sys/stream_socket.hpp"

namespace velandrix {

UniqueSocket listenOnLoopback(int port) {
    UniqueSocket fd = openStreamSocket(AF_INET);
    if (!fd.valid()) return fd;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), SOMAXCONN) != 0) {
        fd.reset();
    }
    return fd;
}

}  // namespace velandrix
