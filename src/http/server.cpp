// Accepting and sharing out. Closing is one call: every connection and the
// listeners close, and once their last operations have ended the event loops
// run out of work and serving returns.
#include "http/server.hpp"

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "http/accept_failures.hpp"
#include "http/accepting.hpp"
#include "http/completion.hpp"
#include "sys/write_all.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using boost::system::error_code;

namespace {

constexpr auto firstAcceptPause = 5ms;
constexpr auto longestAcceptPause = 1s;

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
    auto listeners = acceptingListeners(std::move(listener), loops_.size());
    if (!listeners.ok()) return listeners.error;
    for (std::size_t i = 0; i < listeners.value.size(); ++i) {
        error_code ec;
        loops_[i]->acceptor.assign(asio::ip::tcp::v4(), listeners.value[i].get(), ec);
        if (ec) return ec.message();
        listeners.value[i].release();
        asio::co_spawn(loops_[i]->context, acceptLoop(*loops_[i]), asio::detached);
    }
    threads_.run();
    return {};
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
            loop.kept.reset();
        });
    }
}

// Accepts until the server is closed: no failure to accept ends serving, since
// the listener outlives whatever failed.
asio::awaitable<void> Server::acceptLoop(Loop& accepting) {
    auto pause = std::chrono::milliseconds(firstAcceptPause);
    while (!closed_) {
        auto [ec, fd] = co_await acceptNext(accepting.acceptor);
        if (!ec) {
            pause = firstAcceptPause;
            startConnection(claimServingLoop(accepting), std::move(fd));
        } else if (!closed_ && retryAfter(ec) == AcceptRetry::afterPause) {
            reportAcceptFailure(ec, pause);
            accepting.pauseTimer.expires_after(pause);
            co_await accepting.pauseTimer.async_wait(awaitTuple);
            pause = std::min(pause * 2, std::chrono::milliseconds(longestAcceptPause));
        }
    }
    error_code ignored;
    accepting.acceptor.close(ignored);
}

// A client goes to the thread that accepts it unless that thread serves two or
// more connections beyond the least busy one: a thread woken for a burst of new
// clients may take several of them before the others wake, and they are shared
// out here, as are all where one thread accepts for all. The choice and its
// count are one step, so that threads accepting at once do not each give a
// client to the same least busy thread, or keep one beside it.
Server::Loop& Server::claimServingLoop(Loop& accepting) {
    std::lock_guard lock(sharing_);
    Loop* least = &accepting;
    for (auto& loop : loops_) {
        if (loop->open < least->open) least = loop.get();
    }
    Loop& serving = least->open + 1 < accepting.open ? *least : accepting;
    ++serving.open;
    return serving;
}

// The connection is known to the manager before this returns, so that closing the
// server reaches it even before its first step runs on the serving thread.
void Server::startConnection(Loop& serving, UniqueSocket fd) {
    asio::ip::tcp::socket socket(serving.context);
    error_code ec;
    socket.assign(asio::ip::tcp::v4(), fd.get(), ec);
    if (ec) {
        --serving.open;
        return;
    }
    fd.release();
    connections_.start(
        std::make_shared<Connection>(std::move(socket), handler_, serving.firstRequests,
                                     serving.closings, readHeaderLimit_),
        [&serving] { --serving.open; });
}

}  // namespace velandrix::http
