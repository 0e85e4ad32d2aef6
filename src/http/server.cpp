// Accepting and sharing out. Closing is one call: every connection and the
// listener close, and once their last operations have ended the event loops
// run out of work and serving returns; a failing listener stops them at once.
#include "http/server.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstring>

#include "http/completion.hpp"
#include "sys/stream_socket.hpp"
#include "sys/write_all.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using boost::system::error_code;

namespace {

constexpr auto firstAcceptPause = 5ms;
constexpr auto longestAcceptPause = 1s;

// Failures that pass once descriptors or memory are free again.
bool isTemporary(const error_code& ec) {
    const int error = ec.value();
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// The client gave up before it was accepted, a signal came in between, or (on
// Linux) the new connection already carries a network error: nothing to serve,
// but the listener is fine.
bool isSpurious(const error_code& ec) {
    switch (ec.value()) {
        case EAGAIN:
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
#ifdef ENONET
        case ENONET:
#endif
            return true;
        default:
            return false;
    }
}

void reportAcceptFailure(const error_code& ec, std::chrono::milliseconds pause) {
    writeAll(STDERR_FILENO, "Velandrix: accepting a connection failed (" + ec.message() +
                                "); retrying in " + std::to_string(pause.count()) + " ms\n");
}

}  // namespace

Server::Server(Handler handler, std::chrono::steady_clock::duration readHeaderLimit,
               unsigned threads)
    : threads_(threads),
      acceptor_(threads_.context(0)),
      pauseTimer_(threads_.context(0)),
      handler_(std::move(handler)),
      readHeaderLimit_(readHeaderLimit) {
    for (std::size_t i = 0; i < threads_.size(); ++i) {
        loops_.push_back(std::make_unique<Loop>(threads_.context(i)));
    }
}

std::string Server::serve(UniqueFd listener) {
    error_code ec;
    acceptor_.assign(asio::ip::tcp::v4(), listener.get(), ec);
    if (ec) return ec.message();
    listener.release();
    acceptor_.native_non_blocking(true, ec);
    if (ec) return ec.message();
    asio::co_spawn(threads_.context(0), acceptLoop(), asio::detached);
    threads_.run();
    std::lock_guard lock(mutex_);
    return error_;
}

void Server::close() {
    if (closed_.exchange(true)) return;
    connections_.stopAll();
    for (auto& loop : loops_) loop->waiting.reset();
    asio::post(threads_.context(0), [this] {
        error_code ignored;
        acceptor_.close(ignored);
        pauseTimer_.cancel();
    });
}

// Takes every connection that waits, then waits for more: the listener signals
// a change, not a state, so it is emptied before each wait.
asio::awaitable<void> Server::acceptLoop() {
    auto pause = std::chrono::milliseconds(firstAcceptPause);
    std::string error;
    while (!closed_) {
        UniqueFd fd = acceptConnection(acceptor_.native_handle());
        const error_code ec(fd.valid() ? 0 : errno, boost::system::system_category());
        if (!ec) {
            pause = firstAcceptPause;
            startConnection(servingLoop(), std::move(fd));
        } else if (ec == boost::system::errc::operation_would_block ||
                   ec == boost::system::errc::resource_unavailable_try_again) {
            auto [waitError] =
                co_await acceptor_.async_wait(asio::socket_base::wait_read, awaitTuple);
            if (waitError && !closed_) error = waitError.message();
            if (waitError) break;
        } else if (isTemporary(ec)) {
            reportAcceptFailure(ec, pause);
            pauseTimer_.expires_after(pause);
            co_await pauseTimer_.async_wait(awaitTuple);
            pause = std::min(pause * 2, std::chrono::milliseconds(longestAcceptPause));
        } else if (!isSpurious(ec)) {
            error = ec.message();
            break;
        }
    }
    error_code ignored;
    acceptor_.close(ignored);
    acceptLoopEnded(error);
}

// A client stays on the accepting thread unless that thread serves two or more
// connections beyond the least busy one: short connections then never change
// threads, and long ones are shared out.
Server::Loop& Server::servingLoop() {
    Loop& accepting = *loops_.front();
    Loop* least = &accepting;
    for (auto& loop : loops_) {
        if (loop->open < least->open) least = loop.get();
    }
    return least->open + 1 < accepting.open ? *least : accepting;
}

// The connection is known to the manager before this returns, so that closing the
// server reaches it even before its first step runs on the serving thread.
void Server::startConnection(Loop& serving, UniqueFd fd) {
    asio::ip::tcp::socket socket(serving.context);
    error_code ec;
    socket.assign(asio::ip::tcp::v4(), fd.get(), ec);
    if (ec) return;
    fd.release();
    ++serving.open;
    connections_.start(std::make_shared<Connection>(std::move(socket), handler_, readHeaderLimit_),
                       [&serving] { --serving.open; });
}

// A failing listener ends serving at once: the tasks beside the server, such as
// the idle watchdog, would otherwise keep their event loop running.
void Server::acceptLoopEnded(const std::string& error) {
    if (error.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (error_.empty()) error_ = error;
    }
    close();
    threads_.stop();
}

}  // namespace velandrix::http
