// The serving threads and their accept loops. Closing follows one path: the
// listeners close, the accept loops end, every connection is closed, and once
// the last has ended the threads return from serving.
#include "http/server.hpp"

#include "sys/stream_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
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
constexpr unsigned mostServingThreads = 4;

// Accepted sockets are close-on-exec from the start, so a process started at the
// same moment on another thread cannot inherit them.
int acceptCloseOnExec(int listener) {
#ifdef VELANDRIX_HAVE_ACCEPT4
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
#else
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return fd;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || !keepFromSignalling(fd)) {
        // The event loop takes the socket for non-blocking and the reply writer
        // for one that raises no signal: one that is not could stall its thread or
        // end the process, so it is dropped like a client that gave up.
        ::close(fd);
        errno = ECONNABORTED;
        return -1;
    }
    return fd;
#endif
}

// Failures that pass once descriptors or memory are free again.
bool isTemporary(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// The client gave up before it was accepted, a signal came in between, or (on
// Linux) the new connection already carries a network error: nothing to serve,
// but the listener is fine.
bool isSpurious(int error) {
    switch (error) {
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

void reportAcceptFailure(int error, std::chrono::milliseconds pause) {
    const std::string line = "Velandrix: accepting a connection failed (" +
                             std::string(std::strerror(error)) + "); retrying in " +
                             std::to_string(pause.count()) + " ms\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

unsigned servingThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, mostServingThreads);
}

Server::Server(Handler handler, std::chrono::steady_clock::duration readHeaderLimit,
               unsigned threads)
    : handler_(std::move(handler)), readHeaderLimit_(readHeaderLimit) {
    for (unsigned i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
}

std::string Server::serve(UniqueFd listener) {
    for (auto& worker : workers_) {
        // Every worker waits on the one listening socket through a descriptor of its own.
        UniqueFd fd(::fcntl(listener.get(), F_DUPFD_CLOEXEC, 0));
        if (!fd.valid()) return std::strerror(errno);
        boost::system::error_code ec;
        worker->acceptor.assign(asio::ip::tcp::v4(), fd.get(), ec);
        if (ec) return ec.message();
        fd.release();
        worker->acceptor.native_non_blocking(true, ec);
        if (ec) return ec.message();
    }
    listener.reset();
    acceptLoops_ = workers_.size();
    for (auto& worker : workers_) asio::co_spawn(worker->ioc, acceptLoop(*worker), asio::detached);
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < workers_.size(); ++i) {
        threads.emplace_back([&ioc = workers_[i]->ioc] { ioc.run(); });
    }
    workers_.front()->ioc.run();
    for (auto& thread : threads) thread.join();
    return error_;
}

void Server::close() {
    closed_ = true;
    for (auto& worker : workers_) {
        asio::post(worker->ioc, [&worker = *worker] {
            boost::system::error_code ignored;
            worker.acceptor.close(ignored);
            worker.pauseTimer.cancel();
        });
    }
}

asio::awaitable<void> Server::acceptLoop(Worker& worker) {
    auto pause = std::chrono::milliseconds(firstAcceptPause);
    std::string error;
    while (!closed_) {
        // One client per wake-up. Each wait re-checks the listener, so clients still
        // waiting wake this loop again at once, and a new client is answered before
        // the next is taken.
        auto [waitError] = co_await worker.acceptor.async_wait(asio::socket_base::wait_read,
                                                               asio::as_tuple(asio::use_awaitable));
        if (waitError) {
            if (!closed_) error = waitError.message();
            break;
        }
        const int fd = acceptCloseOnExec(worker.acceptor.native_handle());
        // Another thread may have taken the client first.
        if (fd < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || isSpurious(errno))) continue;
        if (fd < 0 && isTemporary(errno)) {
            reportAcceptFailure(errno, pause);
            worker.pauseTimer.expires_after(pause);
            co_await worker.pauseTimer.async_wait(asio::as_tuple(asio::use_awaitable));
            pause = std::min(pause * 2, std::chrono::milliseconds(longestAcceptPause));
            continue;
        }
        if (fd < 0) {
            if (!closed_) error = std::strerror(errno);
            break;
        }
        pause = firstAcceptPause;
        startConnection(servingWorker(worker), UniqueFd(fd));
    }
    boost::system::error_code ignored;
    worker.acceptor.close(ignored);
    acceptLoopEnded(error);
}

// A client stays on the thread that accepted it unless that thread serves two or
// more connections beyond the least busy one: a thread woken for a burst of new
// clients may take several of them before the others wake, and they are shared
// out here.
Server::Worker& Server::servingWorker(Worker& accepting) {
    Worker* least = &accepting;
    for (auto& worker : workers_) {
        if (worker->open < least->open) least = worker.get();
    }
    return least->open + 1 < accepting.open ? *least : accepting;
}

// The connection is known to the manager before this returns, so that closing the
// server reaches it even before its first step runs on the serving thread.
void Server::startConnection(Worker& worker, UniqueFd socket) {
    ++worker.open;
    connections_.start(std::make_shared<Connection>(worker.ioc.get_executor(), std::move(socket),
                                                    handler_, readHeaderLimit_),
                       [&worker] { --worker.open; });
}

// A failing listener ends serving for every worker; once the last accept loop
// has ended, the connections are closed and the threads stop.
void Server::acceptLoopEnded(const std::string& error) {
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        if (error_.empty()) error_ = error;
        last = --acceptLoops_ == 0;
    }
    if (!error.empty()) close();
    if (last) {
        connections_.stopAll([this] {
            for (auto& worker : workers_) worker->ioc.stop();
        });
    }
}

}  // namespace velandrix::http
