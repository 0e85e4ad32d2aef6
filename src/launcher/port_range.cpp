// Binding the first free port. SO_REUSEADDR lets a port whose old connections
// linger in TIME_WAIT be bound again; SO_REUSEPORT stays off, so a port that
// another launcher listens on is never shared.
#include "launcher/port_range.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "sys/stream_socket.hpp"

namespace velandrix {

namespace {

UniqueFd listenOn(int port) {
    UniqueFd fd = openStreamSocket(AF_INET);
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

}  // namespace

Result<Listener> listenAvailable(int first, int count) {
    for (int port = first; port < first + count; ++port) {
        if (UniqueFd fd = listenOn(port); fd.valid()) return success(Listener{std::move(fd), port});
    }
    return failure<Listener>("could not open a local Velandrix port");
}

std::string localUrl(int port, std::string_view path) {
    return "http://localhost:" + std::to_string(port) + std::string(path);
}

std::string startUrl(int port) {
    return localUrl(port, "/start.html");
}

}  // namespace velandrix
