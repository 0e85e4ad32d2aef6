// The connections of one serving thread that wait for their first request. Each
// may wait as long as any other, so their deadlines fall in the order the
// connections came: one timer, set for the oldest, serves them all, and a new
// connection costs no timer of its own. Only the thread's event loop uses it.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/intrusive/list.hpp>
#include <chrono>

namespace velandrix::http {

class FirstRequestWaits {
  public:
    FirstRequestWaits(boost::asio::io_context& context, std::chrono::steady_clock::duration limit);

    // Until the socket has bytes to read, or an error; timed_out once the limit
    // has passed since the wait began.
    boost::asio::awaitable<boost::system::error_code> wait(boost::asio::ip::tcp::socket& socket);

    // Ends the timer and every later wait, so that the event loop can run out of
    // work once its connections have closed.
    void close();

  private:
    using Hook = boost::intrusive::list_base_hook<
        boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;

    // Lives in the waiting coroutine's frame, and leaves the list with it.
    struct Waiter : Hook {
        Waiter(boost::asio::ip::tcp::socket& socket, std::chrono::steady_clock::time_point deadline)
            : socket(socket), deadline(deadline) {}
        boost::asio::ip::tcp::socket& socket;
        std::chrono::steady_clock::time_point deadline;
        bool timedOut = false;
    };

    void arm();
    void expire(const boost::system::error_code& ec);

    boost::intrusive::list<Waiter, boost::intrusive::constant_time_size<false>> waiting_;
    boost::asio::steady_timer timer_;
    std::chrono::steady_clock::duration limit_;
    bool armed_ = false;
    bool closed_ = false;
};

}  // namespace velandrix::http
