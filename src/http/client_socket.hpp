// A client's connected socket on its thread's event loop, with the descriptor
// beside it for writes that never wait.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "sys/unique_socket.hpp"

namespace velandrix::http {

class ClientSocket {
  public:
    // Takes an accepted socket that is non-blocking already, as the writes that go
    // around the event loop need.
    explicit ClientSocket(boost::asio::ip::tcp::socket socket);

    // The socket, for writes that never wait; invalid once closed.
    NativeSocket fd() { return socket_.native_handle(); }

    boost::asio::ip::tcp::socket& socket() { return socket_; }

    // Turns off the delay of small segments while earlier data is unacknowledged, so
    // that the last segment of a reply written in several parts goes out at once.
    void sendPromptly();

    // Closes the socket, cutting off whatever waits on it. Only on the executor's thread.
    void close() {
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

    boost::asio::any_io_executor executor() { return socket_.get_executor(); }

  private:
    boost::asio::ip::tcp::socket socket_;
    bool prompt_ = false;
};

}  // namespace velandrix::http
