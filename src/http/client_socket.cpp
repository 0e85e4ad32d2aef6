// Joins an accepted socket to its thread's event loop, and sets how it sends.
#include "http/client_socket.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velandrix::http {

ClientSocket::ClientSocket(boost::asio::any_io_executor executor, UniqueFd fd)
    : stream_(std::move(executor)) {
    boost::system::error_code ec;
    stream_.socket().assign(boost::asio::ip::tcp::v4(), fd.get(), ec);
    if (!ec) fd.release();
}

void ClientSocket::sendPromptly() {
    if (prompt_) return;
    prompt_ = true;
    const int on = 1;
    ::setsockopt(fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace velandrix::http
