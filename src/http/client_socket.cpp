// Joins an accepted socket to its thread's event loop, and sets how it sends.
#include "http/client_socket.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velandrix::http {

namespace {

namespace socket_ops = boost::asio::detail::socket_ops;
using Socket = boost::beast::tcp_stream::socket_type;

// Reaches the event loop's record of a socket, which Asio keeps to itself.
struct SocketRecord : Socket {
    static socket_ops::state_type& stateOf(Socket& socket) {
        return (socket.*&SocketRecord::impl_).get_implementation().state_;
    }
};

// The event loop takes an adopted descriptor for one of unknown mode that may be
// shared: it would make it non-blocking again on its first use and take it off
// the loop by hand before closing it, two system calls per connection. A socket
// accepted here is non-blocking already and never duplicated; a child process
// starting at that moment holds a copy only until it closes its descriptors, and
// an event of the closed socket meanwhile only wakes the loop for nothing.
void markAcceptedHere(Socket& socket) {
    auto& state = SocketRecord::stateOf(socket);
    state = static_cast<socket_ops::state_type>((state & ~socket_ops::possible_dup) |
                                                socket_ops::internal_non_blocking);
}

}  // namespace

ClientSocket::ClientSocket(boost::asio::any_io_executor executor, UniqueFd fd)
    : stream_(std::move(executor)) {
    boost::system::error_code ec;
    stream_.socket().assign(boost::asio::ip::tcp::v4(), fd.get(), ec);
    if (ec) return;
    fd.release();
    markAcceptedHere(stream_.socket());
}

void ClientSocket::sendPromptly() {
    if (prompt_) return;
    prompt_ = true;
    const int on = 1;
    ::setsockopt(fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace velandrix::http
