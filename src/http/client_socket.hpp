// A client's connected socket as a stream of its thread's event loop, with the
// descriptor beside it for writes that never wait.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

namespace velandrix::http {

class ClientSocket {
  public:
    // Takes an accepted socket that is non-blocking already, as the writes that go
    // around the event loop need.
    explicit ClientSocket(boost::asio::ip::tcp::socket socket);

    // The descriptor, for writes that never wait; -1 once closed.
    int fd() { return stream_.socket().native_handle(); }

    boost::beast::tcp_stream& stream() { return stream_; }

    // Turns off the delay of small segments while earlier data is unacknowledged, so
    // that the last segment of a reply written in several parts goes out at once.
    void sendPromptly();

    // Closes the socket, cutting off whatever waits on it. Only on the executor's thread.
    void close() { stream_.close(); }

    boost::asio::any_io_executor executor() { return stream_.get_executor(); }

  private:
    boost::beast::tcp_stream stream_;
    bool prompt_ = false;
};

}  // namespace velandrix::http
