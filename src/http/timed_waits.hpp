// The waits of one serving thread's sockets that run under one time limit: for
// a first request, or for a client's end after the reply that closes its
// connection. Each may last as long as any other, so their deadlines fall in the
// order they began: one timer, set for the oldest, serves them all, and a wait
// costs no timer of its own. Only the thread's event loop uses it.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/intrusive/list.hpp>
#include <chrono>

namespace velandrix::http {

class TimedWaits {
    using Hook = boost::intrusive::list_base_hook<
        boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;

  public:
    TimedWaits(boost::asio::io_context& context, std::chrono::steady_clock::duration limit);

    // One socket's wait, from its making to its end, in the waiting coroutine's
    // frame: once the limit has passed, the socket's operations are cancelled and
    // timedOut() says so, whatever they say themselves.
    class Wait : public Hook {
      public:
        Wait(TimedWaits& waits, boost::asio::ip::tcp::socket& socket);
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
        bool timedOut() const { return timedOut_; }

      private:
        friend class TimedWaits;
        boost::asio::ip::tcp::socket& socket_;
        std::chrono::steady_clock::time_point deadline_;
        bool timedOut_ = false;
    };

    // Ends the timer, and times no later wait, so that the event loop can run out
    // of work once its connections have closed.
    void close();

  private:
    void arm();
    void expire(const boost::system::error_code& ec);

    boost::intrusive::list<Wait, boost::intrusive::base_hook<Hook>,
                           boost::intrusive::constant_time_size<false>>
        waiting_;
    boost::asio::steady_timer timer_;
    std::chrono::steady_clock::duration limit_;
    bool armed_ = false;
    bool closed_ = false;
};

}  // namespace velandrix::http
