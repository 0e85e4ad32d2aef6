// Each serving thread accepts on a duplicate of the listener. The listener
// signals a change, not a state, so it is emptied before each wait.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "http/accepting.hpp"
#include "http/completion.hpp"
#include "sys/socket_headers.hpp"
#include "sys/stream_socket.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

bool isWouldBlock(const error_code& ec) {
    return ec == boost::system::errc::operation_would_block ||
           ec == boost::system::errc::resource_unavailable_try_again;
}

// A connection taken from the listener: non-blocking, never inherited and kept
// from raising SIGPIPE; invalid when none was taken, with errno set. accept4
// sets both flags in the one call; elsewhere they follow at once. A connection
// that cannot be set up (macOS refuses options on one the client has already
// reset) fails as an aborted connection: the listener is fine.
UniqueSocket acceptConnection(NativeSocket listener) {
#ifdef VELANDRIX_HAVE_ACCEPT4
    UniqueSocket fd(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.valid()) return fd;
    bool ready = true;
#else
    UniqueSocket fd(::accept(listener, nullptr, nullptr));
    if (!fd.valid()) return fd;
    bool ready = ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC) == 0 &&
                 ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK) == 0;
#endif
    if (ready && keepFromSignalling(fd.get())) return fd;
    fd.reset();
    errno = ECONNABORTED;
    return fd;
}

}  // namespace

// The duplicates share one open file: one switch makes each non-blocking.
Result<std::vector<UniqueSocket>> acceptingListeners(UniqueSocket listener, std::size_t threads) {
    using Listeners = std::vector<UniqueSocket>;
    const int flags = ::fcntl(listener.get(), F_GETFL);
    if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return failure<Listeners>(lastSocketError().message());
    Listeners listeners;
    for (std::size_t i = 1; i < threads; ++i) {
        UniqueSocket duplicate(::fcntl(listener.get(), F_DUPFD_CLOEXEC, 0));
        if (!duplicate.valid()) return failure<Listeners>(lastSocketError().message());
        listeners.push_back(std::move(duplicate));
    }
    listeners.push_back(std::move(listener));
    return success(std::move(listeners));
}

asio::awaitable<std::pair<error_code, UniqueSocket>> acceptNext(asio::ip::tcp::acceptor& acceptor) {
    for (;;) {
        UniqueSocket fd = acceptConnection(acceptor.native_handle());
        if (fd.valid()) co_return std::pair{error_code{}, std::move(fd)};
        const error_code ec = lastSocketError();
        if (!isWouldBlock(ec)) co_return std::pair{ec, UniqueSocket()};
        auto [waitError] = co_await acceptor.async_wait(asio::socket_base::wait_read, awaitTuple);
        if (waitError) co_return std::pair{waitError, UniqueSocket()};
    }
}

}  // namespace velandrix::http
