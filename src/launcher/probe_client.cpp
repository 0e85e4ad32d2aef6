// The probe client. Each request runs on an io_context of its own that is
// dropped when the request ends or its time is up, taking with it whatever
// connection attempt is still pending; name lookups run on a worker thread, so
// that a lookup that hangs is left behind rather than waited for.
#include "launcher/probe_client.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "launcher/probe_url.hpp"

namespace velandrix {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto tuple = asio::as_tuple(asio::use_awaitable);

struct Exchange {
    unsigned status = 0;
    std::string location;
    std::string firstRead;
};

// Connection attempts over both address families: the family of the first
// address first, the other once fallbackDelay has passed or the first has failed.
class ConnectRace {
  public:
    explicit ConnectRace(asio::io_context& ioc) : ioc_(ioc), decided_(ioc), fallback_(ioc) {}

    asio::awaitable<std::optional<tcp::socket>> connect(const Endpoints& endpoints) {
        Endpoints first, other;
        for (const auto& endpoint : endpoints) {
            (endpoint.protocol() == endpoints.front().protocol() ? first : other)
                .push_back(endpoint);
        }
        running_ = other.empty() ? 1 : 2;
        decided_.expires_at(Clock::time_point::max());
        fallback_.expires_after(fallbackDelay);
        asio::co_spawn(ioc_, tryFamily(std::move(first), false), asio::detached);
        if (!other.empty()) asio::co_spawn(ioc_, tryFamily(std::move(other), true), asio::detached);
        co_await decided_.async_wait(tuple);
        co_return std::move(winner_);
    }

  private:
    asio::awaitable<void> tryFamily(Endpoints endpoints, bool isFallback) {
        if (isFallback) co_await fallback_.async_wait(tuple);
        for (const auto& endpoint : endpoints) {
            if (finished_) co_return;
            tcp::socket socket(ioc_);
            const int fd = ::socket(endpoint.protocol().family(),
                                    SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) continue;
            boost::system::error_code assignError;
            socket.assign(endpoint.protocol(), fd, assignError);
            if (assignError) {
                ::close(fd);
                continue;
            }
            auto [error] = co_await socket.async_connect(endpoint, tuple);
            if (!error) {
                if (!finished_) {
                    winner_ = std::move(socket);
                    decide();
                }
                co_return;
            }
        }
        if (!isFallback) fallback_.expires_at(Clock::time_point::min());
        if (--running_ == 0) decide();
    }

    void decide() {
        finished_ = true;
        decided_.expires_at(Clock::time_point::min());
    }

    asio::io_context& ioc_;
    asio::steady_timer decided_;
    asio::steady_timer fallback_;
    std::optional<tcp::socket> winner_;
    int running_ = 0;
    bool finished_ = false;
};

bool isRedirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

asio::awaitable<void> exchangeOnce(asio::io_context& ioc, const Endpoints& endpoints,
                                   const ProbeUrl& url, std::optional<Exchange>& result) {
    ConnectRace race(ioc);
    auto socket = co_await race.connect(endpoints);
    if (!socket) co_return;
    const std::string request =
        "GET " + url.target + " HTTP/1.1\r\nHost: " + hostField(url) + "\r\n\r\n";
    auto [writeError, written] = co_await asio::async_write(*socket, asio::buffer(request), tuple);
    if (writeError) co_return;

    boost::beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    auto [headerError, headerBytes] =
        co_await http::async_read_header(*socket, buffer, parser, tuple);
    if (headerError) co_return;
    Exchange exchange;
    exchange.status = parser.get().result_int();
    exchange.location = std::string(parser.get()[http::field::location]);
    if (!isRedirect(exchange.status) && !parser.is_done()) {
        // One read of the body: bytes that came with the header count as that read,
        // and chunk framing alone delivers nothing. Its error is ignored.
        char body[probeReadLimit];
        parser.get().body().data = body;
        parser.get().body().size = sizeof body;
        while (parser.get().body().size == sizeof body && !parser.is_done()) {
            auto [readError, read] = co_await http::async_read_some(*socket, buffer, parser, tuple);
            if (readError) break;
        }
        exchange.firstRead.assign(body, sizeof body - parser.get().body().size);
    }
    result = std::move(exchange);
}

// One request on an io_context of its own, given up at the deadline.
std::optional<Exchange> exchangeWithin(const Endpoints& endpoints, const ProbeUrl& url,
                                       Clock::time_point deadline) {
    asio::io_context ioc;
    std::optional<Exchange> result;
    asio::co_spawn(ioc, exchangeOnce(ioc, endpoints, url, result),
                   [&ioc](std::exception_ptr) { ioc.stop(); });
    ioc.run_until(deadline);
    return result;
}

}  // namespace

Endpoints systemResolve(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    Endpoints endpoints;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return endpoints;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
        tcp::endpoint endpoint;
        endpoint.resize(a->ai_addrlen);
        std::memcpy(endpoint.data(), a->ai_addr, a->ai_addrlen);
        endpoints.push_back(endpoint);
    }
    ::freeaddrinfo(found);
    return endpoints;
}

// One thread that looks names up in turn; the state it shares with the client
// outlives either side.
struct LookupWorker::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::pair<std::string, std::string>> request;  // host and port
    std::optional<Endpoints> result;
    bool busy = false;
    bool leaving = false;
};

LookupWorker::~LookupWorker() {
    leave();
}

void LookupWorker::leave() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->leaving = true;
    shared_->changed.notify_all();
}

bool LookupWorker::idle() const {
    if (!shared_) return false;
    std::lock_guard lock(shared_->mutex);
    return !shared_->busy;
}

void LookupWorker::start(Resolver resolver) {
    shared_ = std::make_shared<Shared>();
    std::thread([shared = shared_, resolver = std::move(resolver)] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->changed.wait(lock, [&] { return shared->leaving || shared->request; });
            if (shared->leaving) return;
            const auto [host, port] = *std::exchange(shared->request, std::nullopt);
            lock.unlock();
            Endpoints endpoints = resolver(host, port);
            lock.lock();
            shared->result = std::move(endpoints);
            shared->busy = false;
            shared->changed.notify_all();
        }
    }).detach();
}

std::optional<Endpoints> LookupWorker::lookUp(const Resolver& resolver, const std::string& host,
                                              const std::string& port, Clock::time_point deadline) {
    // A worker still stuck in an earlier lookup is left to it, and a new one takes over.
    if (!idle()) {
        leave();
        start(resolver);
    }
    std::unique_lock lock(shared_->mutex);
    shared_->result.reset();
    shared_->request.emplace(host, port);
    shared_->busy = true;
    shared_->changed.notify_all();
    shared_->changed.wait_until(lock, deadline, [&] { return shared_->result.has_value(); });
    return std::exchange(shared_->result, std::nullopt);
}

ProbeClient::ProbeClient(Resolver resolver) : resolver_(std::move(resolver)) {}

std::optional<ProbeReply> ProbeClient::get(const std::string& url) const {
    const auto deadline = Clock::now() + probeTimeout;
    std::string current = url;
    for (int request = 1; request <= maxProbeRequests; ++request) {
        const auto parsed = parseProbeUrl(current);
        if (!parsed) return std::nullopt;
        const auto endpoints = lookups_.lookUp(resolver_, parsed->host, parsed->port, deadline);
        if (!endpoints || endpoints->empty()) return std::nullopt;
        auto exchange = exchangeWithin(*endpoints, *parsed, deadline);
        if (!exchange) return std::nullopt;
        if (!isRedirect(exchange->status) || exchange->location.empty()) {
            return ProbeReply{exchange->status, std::move(exchange->firstRead)};
        }
        if (request == maxProbeRequests) return std::nullopt;
        auto next = resolveLocation(current, exchange->location);
        if (!next) return std::nullopt;
        current = std::move(*next);
    }
    return std::nullopt;
}

}  // namespace velandrix
