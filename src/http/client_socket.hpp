// A client's connected socket, joined to the event loop only when something must
// wait on it: a client whose request is there at once and whose reply goes out
// at once is answered without the two system calls that joining and leaving cost.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <optional>

#include "sys/unique_fd.hpp"

namespace velandrix::http {

class ClientSocket {
  public:
    // Takes a connected, non-blocking socket.
    ClientSocket(boost::asio::any_io_executor executor, UniqueFd fd);

    // The descriptor, for reads and writes that never wait; -1 once closed.
    int fd();

    // The socket as a stream of the event loop, made at the first call; nullptr
    // once closed or when the event loop cannot take the socket.
    boost::beast::tcp_stream* stream();

    // Turns off the delay of small segments while earlier data is unacknowledged, so
    // that the last segment of a reply written in several parts goes out at once.
    void sendPromptly();

    // Closes the socket, cutting off whatever waits on it. Only on the executor's thread.
    void close();

    const boost::asio::any_io_executor& executor() const { return executor_; }

  private:
    boost::asio::any_io_executor executor_;
    UniqueFd fd_;  // until the stream takes it over
    std::optional<boost::beast::tcp_stream> stream_;
    bool closed_ = false;
    bool prompt_ = false;
};

}  // namespace velandrix::http
