// The connection race. Attempts run on the caller's io_context; one that loses
// or is still pending when its request is given up goes with that io_context.
#include "launcher/connect_race.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace velandrix {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto tuple = asio::as_tuple(asio::use_awaitable);

// A socket opened close-on-exec, so that a browser started meanwhile cannot inherit it.
std::optional<tcp::socket> openSocket(asio::io_context& ioc, const tcp::endpoint& endpoint) {
    const int fd =
        ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::nullopt;
    tcp::socket socket(ioc);
    boost::system::error_code error;
    socket.assign(endpoint.protocol(), fd, error);
    if (error) {
        ::close(fd);
        return std::nullopt;
    }
    return socket;
}

}  // namespace

ConnectRace::ConnectRace(asio::io_context& ioc) : ioc_(ioc), decided_(ioc), fallback_(ioc) {}

asio::awaitable<std::optional<tcp::socket>> ConnectRace::connect(const Endpoints& endpoints) {
    Endpoints first, other;
    for (const auto& endpoint : endpoints) {
        (endpoint.protocol() == endpoints.front().protocol() ? first : other).push_back(endpoint);
    }
    running_ = other.empty() ? 1 : 2;
    decided_.expires_at(Clock::time_point::max());
    fallback_.expires_after(fallbackDelay);
    asio::co_spawn(ioc_, tryFamily(std::move(first), false), asio::detached);
    if (!other.empty()) asio::co_spawn(ioc_, tryFamily(std::move(other), true), asio::detached);
    co_await decided_.async_wait(tuple);
    co_return std::move(winner_);
}

asio::awaitable<void> ConnectRace::tryFamily(Endpoints endpoints, bool isFallback) {
    if (isFallback) co_await fallback_.async_wait(tuple);
    for (const auto& endpoint : endpoints) {
        if (finished_) co_return;
        auto socket = openSocket(ioc_, endpoint);
        if (!socket) continue;
        auto [error] = co_await socket->async_connect(endpoint, tuple);
        if (!error) {
            if (!finished_) {
                winner_ = std::move(socket);
                decide();
            }
            co_return;
        }
    }
    // The first family has failed throughout: the other need not wait any longer.
    if (!isFallback) fallback_.expires_at(Clock::time_point::min());
    if (--running_ == 0) decide();
}

void ConnectRace::decide() {
    finished_ = true;
    decided_.expires_at(Clock::time_point::min());
}

}  // namespace velandrix
