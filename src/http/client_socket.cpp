// The client socket and its stream, made on demand.
#include "http/client_socket.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velandrix::http {

ClientSocket::ClientSocket(boost::asio::any_io_executor executor, UniqueFd fd)
    : executor_(std::move(executor)), fd_(std::move(fd)) {}

int ClientSocket::fd() {
    if (closed_) return -1;
    return stream_ ? stream_->socket().native_handle() : fd_.get();
}

boost::beast::tcp_stream* ClientSocket::stream() {
    if (closed_) return nullptr;
    if (!stream_) {
        boost::asio::ip::tcp::socket socket(executor_);
        boost::system::error_code ec;
        socket.assign(boost::asio::ip::tcp::v4(), fd_.get(), ec);
        if (ec) {
            close();
            return nullptr;
        }
        fd_.release();
        stream_.emplace(std::move(socket));
    }
    return &*stream_;
}

void ClientSocket::sendPromptly() {
    if (prompt_) return;
    prompt_ = true;
    const int on = 1;
    ::setsockopt(fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void ClientSocket::close() {
    closed_ = true;
    if (stream_) stream_->close();
    fd_.reset();
}

}  // namespace velandrix::http
