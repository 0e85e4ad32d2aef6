// The HTTP server: accepts connections on a listening socket and serves each on
// one of its threads until it is closed.
#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/connection_manager.hpp"
#include "http/handler.hpp"
#include "sys/unique_fd.hpp"

namespace velandrix::http {

// As many serving threads as cores, at least two and at most a few: the load is
// one browser, and each thread holds descriptors of its own.
unsigned servingThreads();

class Server {
  public:
    Server(Handler handler, std::chrono::steady_clock::duration readHeaderLimit,
           unsigned threads = servingThreads());

    // Serves on the listening socket until close(). Returns the error that ended
    // serving, or the empty text when the server was closed.
    std::string serve(UniqueFd listener);

    // Closes the listener and every connection at once. Safe from any thread.
    void close();

    // Where tasks that live beside the server run.
    boost::asio::any_io_executor executor() { return workers_.front()->ioc.get_executor(); }

  private:
    // One serving thread: its own event loop, accepting on its own descriptor of
    // the listening socket and serving the connections it accepted or was handed,
    // so that a request never changes threads and needs no lock.
    struct Worker {
        boost::asio::io_context ioc{1};
        boost::asio::ip::tcp::acceptor acceptor{ioc};
        // The pause after running out of descriptors; closing cuts it short.
        boost::asio::steady_timer pauseTimer{ioc};
        // The connections it serves.
        std::atomic<int> open{0};
    };

    boost::asio::awaitable<void> acceptLoop(Worker& worker);
    Worker& servingWorker(Worker& accepting);
    void startConnection(Worker& worker, UniqueFd socket);
    void acceptLoopEnded(const std::string& error);

    std::vector<std::unique_ptr<Worker>> workers_;
    Handler handler_;
    std::chrono::steady_clock::duration readHeaderLimit_;
    ConnectionManager connections_;
    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    std::size_t acceptLoops_ = 0;
    std::string error_;
};

}  // namespace velandrix::http
