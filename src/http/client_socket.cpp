// Sets how an accepted socket sends.
#include "http/client_socket.hpp"

#include <boost/asio/ip/tcp.hpp>

namespace velandrix::http {

// The socket comes non-blocking and close-on-exec from the accept.
ClientSocket::ClientSocket(boost::asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

void ClientSocket::sendPromptly() {
    if (prompt_) return;
    prompt_ = true;
    boost::system::error_code ignored;
    socket_.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
}

}  // namespace velandrix::http
