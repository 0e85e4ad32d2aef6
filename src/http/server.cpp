// Accepting and sharing out. Closing is one call: every connection and the
// listeners close, and once their last operations have ended the event loops
// run out of work and serving returns; a failing listener stops them at once.
#include "http/server.hpp"

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>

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
#ifdef EHOSTDOWN
        case EHOSTDOWN:
#endif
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
    : threads_(threads), handler_(std::move(handler)), readHeaderLimit_(readHeaderLimit) {
    for (std::size_t i = 0; i < threads_.size(); ++i) {
        loops_.push_back(std::make_unique<Loop>(threads_.context(i), readHeaderLimit_));
    }
}

std::string Server::serve(UniqueSocket listener) {
    for (auto& loop : loops_) {
        UniqueSocket fd = duplicateListener(listener.get());
        if (!fd.valid()) return lastSocketError().message();
        error_code ec;
        loop->acceptor.assign(asio::ip::tcp::v4(), fd.get(), ec);
        if (ec) return ec.message();
        fd.release();
    }
    // The descriptors share one open file: one switch makes each non-blocking.
    error_code ec;
    loops_.front()->acceptor.native_non_blocking(true, ec);
    if (ec) return ec.message();
    listener.reset();
    for (auto& loop : loops_) {
        asio::co_spawn(loop->context, acceptLoop(*loop), asio::detached);
    }
    threads_.run();
    std::lock_guard lock(mutex_);
    return error_;
}

void Server::close() {
    closed_ = true;
    connections_.stopAll();
    for (auto& loop : loops_) {
        asio::post(loop->context, [&loop = *loop] {
            error_code ignored;
            loop.acceptor.close(ignored);
            loop.pauseTimer.cancel();
            loop.firstRequests.close();
            loop.closings.close();
        });
    }
}

// Takes every connection that waits, then waits for more: the listener signals
// a change, not a state, so it is emptied before each wait.
asio::awaitable<void> Server::acceptLoop(Loop& accepting) {
    auto pause = std::chrono::milliseconds(firstAcceptPause);
    std::string error;
    while (!closed_) {
        UniqueSocket fd = acceptConnection(accepting.acceptor.native_handle());
        const error_code ec = fd.valid() ? error_code{} : lastSocketError();
        if (!ec) {
            pause = firstAcceptPause;
            startConnection(servingLoop(accepting), std::move(fd));
        } else if (ec == boost::system::errc::operation_would_block ||
                   ec == boost::system::errc::resource_unavailable_try_again) {
            auto [waitError] =
                co_await accepting.acceptor.async_wait(asio::socket_base::wait_read, awaitTuple);
            if (waitError && !closed_) error = waitError.message();
            if (waitError) break;
        } else if (isTemporary(ec)) {
            reportAcceptFailure(ec, pause);
            accepting.pauseTimer.expires_after(pause);
            co_await accepting.pauseTimer.async_wait(awaitTuple);
            pause = std::min(pause * 2, std::chrono::milliseconds(longestAcceptPause));
        } else if (!isSpurious(ec)) {
            error = ec.message();
            break;
        }
    }
    error_code ignored;
    accepting.acceptor.close(ignored);
    acceptLoopEnded(error);
}

// A client goes to the thread that accepts it unless that thread serves two or
// more connections beyond the least busy one: a thread woken for a burst of new
// clients may take several of them before the others wake, and they are shared
// out here.
Server::Loop& Server::servingLoop(Loop& accepting) {
    Loop* least = &accepting;
    for (auto& loop : loops_) {
        if (loop->open < least->open) least = loop.get();
    }
    return least->open + 1 < accepting.open ? *least : accepting;
}

// The connection is known to the manager before this returns, so that closing the
// server reaches it even before its first step runs on the serving thread.
void Server::startConnection(Loop& serving, UniqueSocket fd) {
    asio::ip::tcp::socket socket(serving.context);
    error_code ec;
    socket.assign(asio::ip::tcp::v4(), fd.get(), ec);
    if (ec) return;
    fd.release();
    ++serving.open;
    connections_.start(
        std::make_shared<Connection>(std::move(socket), handler_, serving.firstRequests,
                                     serving.closings, readHeaderLimit_),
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
