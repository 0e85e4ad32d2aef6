// The HTTP server: accepts connections on a listening socket and shares them out
// among its serving threads until it is closed.
#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/connection_manager.hpp"
#include "http/message.hpp"
#include "http/serving_threads.hpp"
#include "http/timed_waits.hpp"
#include "sys/unique_socket.hpp"

namespace velandrix::http {

class Server {
  public:
    Server(Handler handler, std::chrono::steady_clock::duration readHeaderLimit,
           unsigned threads = servingThreadCount());

    // Serves on the listening socket until close(). Returns the error that kept
    // it from serving, or the empty text once the server was closed.
    std::string serve(UniqueSocket listener);

    // Stops accepting and closes every connection at once. Safe from any thread.
    void close();

    // Where tasks that live beside the server run.
    boost::asio::any_io_executor executor() { return threads_.context(0).get_executor(); }

  private:
    // A serving thread's event loop, with the listening socket it accepts on
    // where it has one.
    struct Loop {
        Loop(boost::asio::io_context& context, std::chrono::steady_clock::duration readHeaderLimit)
            : context(context),
              acceptor(context),
              pauseTimer(context),
              firstRequests(context, readHeaderLimit),
              closings(context, Connection::closingTime),
              kept(context.get_executor()) {}
        boost::asio::io_context& context;
        boost::asio::ip::tcp::acceptor acceptor;
        // The pause after a failed accept; closing cuts it short.
        boost::asio::steady_timer pauseTimer;
        // The connections it serves that wait for their first request.
        TimedWaits firstRequests;
        // Those that wait for their client's end after the reply that closes them.
        TimedWaits closings;
        // The connections its thread serves.
        std::atomic<int> open{0};
        // Keeps each loop running until the server closes, even with nothing
        // to accept or serve, for the connections it will be given.
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> kept;
    };

    boost::asio::awaitable<void> acceptLoop(Loop& accepting);
    // The loop that serves the next client, counted as serving it.
    Loop& claimServingLoop(Loop& accepting);
    void startConnection(Loop& serving, UniqueSocket fd);

    ServingThreads threads_;
    std::vector<std::unique_ptr<Loop>> loops_;
    std::mutex sharing_;
    Handler handler_;
    std::chrono::steady_clock::duration readHeaderLimit_;
    ConnectionManager connections_;
    std::atomic<bool> closed_{false};
};

}  // namespace velandrix::http
