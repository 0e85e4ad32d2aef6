// The accept loop and the serving threads. Closing follows one path: the
// listener closes, the accept loop ends, every connection is closed, and once
// the last has ended the threads return from serving.
#include "http/server.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace velandrix::http {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr auto firstAcceptPause = 5ms;
constexpr auto longestAcceptPause = 1s;

// Accepted sockets are close-on-exec from the start, so a process started at the
// same moment on another thread cannot inherit them.
int acceptCloseOnExec(int listener) {
#ifdef __linux__
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
#else
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return fd;
#endif
}

// Failures that pass once descriptors or memory are free again.
bool isTemporary(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Nothing to accept after all: another thread took it, or the client gave up.
bool isSpurious(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED ||
           error == EPROTO;
}

void reportAcceptFailure(int error, std::chrono::milliseconds pause) {
    const std::string line = "Velandrix: accepting a connection failed (" +
                             std::string(std::strerror(error)) + "); retrying in " +
                             std::to_string(pause.count()) + " ms\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

unsigned servingThreads() {
    return std::max(2u, std::thread::hardware_concurrency());
}

}  // namespace

Server::Server(Handler handler, std::chrono::steady_clock::duration readHeaderLimit)
    : acceptor_(asio::make_strand(ioc_)),
      handler_(std::move(handler)),
      readHeaderLimit_(readHeaderLimit) {}

std::string Server::serve(UniqueFd listener) {
    boost::system::error_code ec;
    acceptor_.assign(asio::ip::tcp::v4(), listener.get(), ec);
    if (!ec) acceptor_.native_non_blocking(true, ec);
    if (ec) return ec.message();
    listener.release();
    asio::co_spawn(acceptor_.get_executor(), acceptLoop(), asio::detached);
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < servingThreads(); ++i) threads.emplace_back([this] { ioc_.run(); });
    ioc_.run();
    for (auto& thread : threads) thread.join();
    return error_;
}

void Server::close() {
    closed_ = true;
    asio::post(acceptor_.get_executor(), [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    });
}

asio::awaitable<void> Server::acceptLoop() {
    auto pause = std::chrono::milliseconds(firstAcceptPause);
    asio::steady_timer pauseTimer(acceptor_.get_executor());
    while (!closed_) {
        auto [waitError] = co_await acceptor_.async_wait(asio::socket_base::wait_read,
                                                         asio::as_tuple(asio::use_awaitable));
        if (waitError) {
            if (!closed_) error_ = waitError.message();
            break;
        }
        const int fd = acceptCloseOnExec(acceptor_.native_handle());
        if (fd < 0 && isSpurious(errno)) continue;
        if (fd < 0 && isTemporary(errno)) {
            reportAcceptFailure(errno, pause);
            pauseTimer.expires_after(pause);
            co_await pauseTimer.async_wait(asio::as_tuple(asio::use_awaitable));
            pause = std::min(pause * 2, std::chrono::milliseconds(longestAcceptPause));
            continue;
        }
        if (fd < 0) {
            error_ = std::strerror(errno);
            break;
        }
        pause = firstAcceptPause;
        asio::ip::tcp::socket socket(asio::make_strand(ioc_), asio::ip::tcp::v4(), fd);
        socket.native_non_blocking(true);
        connections_.start(
            std::make_shared<Connection>(std::move(socket), handler_, readHeaderLimit_));
    }
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    connections_.stopAll([this] { ioc_.stop(); });
}

}  // namespace velandrix::http
