// The HTTP server: accepts connections on a listening socket and serves each on
// a pool of threads until it is closed.
#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>

#include "http/connection_manager.hpp"
#include "http/handler.hpp"
#include "sys/unique_fd.hpp"

namespace velandrix::http {

class Server {
  public:
    Server(Handler handler, std::chrono::steady_clock::duration readHeaderLimit);

    // Serves on the listening socket until close(). Returns the error that ended
    // serving, or the empty text when the server was closed.
    std::string serve(UniqueFd listener);

    // Closes the listener and every connection at once. Safe from any thread.
    void close();

    // Where tasks that live beside the server run.
    boost::asio::any_io_executor executor() { return ioc_.get_executor(); }

  private:
    boost::asio::awaitable<void> acceptLoop();

    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    Handler handler_;
    std::chrono::steady_clock::duration readHeaderLimit_;
    ConnectionManager connections_;
    std::atomic<bool> closed_{false};
    std::string error_;
};

}  // namespace velandrix::http
