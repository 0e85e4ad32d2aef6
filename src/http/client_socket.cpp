// Sets how an accepted socket sends, and keeps it from processes the launcher starts.
#include "http/client_socket.hpp"

#include <fcntl.h>

#include <boost/asio/ip/tcp.hpp>

namespace velandrix::http {

// Asio accepts without making the socket close-on-exec. Browsers are started
// with every inherited descriptor closed where the system can (macOS, glibc
// 2.34 and later); elsewhere this keeps a browser started by another thread
// from holding a client's connection open.
ClientSocket::ClientSocket(boost::asio::ip::tcp::socket socket) : stream_(std::move(socket)) {
    boost::system::error_code ignored;
    stream_.socket().native_non_blocking(true, ignored);
    ::fcntl(fd(), F_SETFD, FD_CLOEXEC);
}

void ClientSocket::sendPromptly() {
    if (prompt_) return;
    prompt_ = true;
    boost::system::error_code ignored;
    stream_.socket().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
}

}  // namespace velandrix::http
