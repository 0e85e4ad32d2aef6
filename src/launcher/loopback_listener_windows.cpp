// On Windows SO_REUSEADDR would let another program bind the port the launcher
// listens on and take its connections, and a plain bind already passes
// TIME_WAIT there. SO_EXCLUSIVEADDRUSE keeps every other socket off the port
// while this one holds it; the socket is handed to Asio already bound, so Asio
// never sets its own address reuse on it.
#include "launcher/loopback_listener.hpp"

#include "sys/socket_headers.hpp"
#include "sys/stream_socket.hpp"

namespace velandrix {

UniqueSocket listenOnLoopback(int port) {
    UniqueSocket socket = openStreamSocket(AF_INET);
    if (!socket.valid()) return socket;
    const BOOL on = TRUE;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                     reinterpret_cast<const char*>(&on), sizeof on) != 0 ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), SOMAXCONN) != 0) {
        socket.reset();
    }
    return socket;
}

}  // namespace velandrix
