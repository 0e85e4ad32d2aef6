// The connection race. Attempts run on the caller's io_context; the losing one
// is closed at once, and one still pending when its request is given up goes
// with that io_context.
#include "launcher/connect_race.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/completion.hpp"
#include "sys/stream_socket.hpp"

namespace velandrix {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// A socket opened close-on-exec, so that a browser started meanwhile cannot inherit it.
std::optional<tcp::socket> openSocket(asio::io_context& ioc, const tcp::endpoint& endpoint) {
    UniqueSocket fd = openProbeSocket(endpoint.protocol().family());
    if (!fd.valid()) return std::nullopt;
    tcp::socket socket(ioc);
    boost::system::error_code error;
    socket.assign(endpoint.protocol(), fd.get(), error);
    if (error) return std::nullopt;
    fd.release();
    return socket;
}

}  // namespace

ConnectRace::ConnectRace(asio::io_context& ioc) : ioc_(ioc), allEnded_(ioc), fallback_(ioc) {}

asio::awaitable<std::optional<tcp::socket>> ConnectRace::connect(const Endpoints& endpoints) {
    Endpoints first, other;
    for (const auto& endpoint : endpoints) {
        (endpoint.protocol() == endpoints.front().protocol() ? first : other).push_back(endpoint);
    }
    running_ = other.empty() ? 1 : 2;
    if (!other.empty()) {
        fallback_.expires_after(fallbackDelay);
        asio::co_spawn(ioc_, tryFamily(std::move(other), true), asio::detached);
    }
    co_await tryFamily(std::move(first), false);
    if (running_ > 0) {
        allEnded_.expires_at(Clock::time_point::max());
        co_await allEnded_.async_wait(awaitTuple);
    }
    co_return std::move(winner_);
}

asio::awaitable<void> ConnectRace::tryFamily(Endpoints endpoints, bool isFallback) {
    if (isFallback) co_await fallback_.async_wait(awaitTuple);
    for (const auto& endpoint : endpoints) {
        if (winner_) break;
        auto socket = openSocket(ioc_, endpoint);
        if (!socket) continue;
        attempts_[isFallback] = &*socket;
        auto [error] = co_await socket->async_connect(endpoint, awaitTuple);
        attempts_[isFallback] = nullptr;
        if (!error && !winner_) win(std::move(*socket));
    }
    // The first family has ended: the other need not wait any longer.
    if (!isFallback) fallback_.expires_at(Clock::time_point::min());
    if (--running_ == 0) allEnded_.expires_at(Clock::time_point::min());
}

// The other family gives up its attempt at once.
void ConnectRace::win(tcp::socket socket) {
    winner_ = std::move(socket);
    fallback_.expires_at(Clock::time_point::min());
    for (auto* attempt : attempts_) {
        boost::system::error_code ignored;
        if (attempt != nullptr) attempt->close(ignored);
    }
}

}  // namespace velandrix
