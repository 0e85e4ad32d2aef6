// The probe client. Its requests run on one io_context until one runs out of
// time: that io_context is dropped, taking with it whatever connection attempt
// or connection is still pending. Name lookups run on a worker thread, so that
// a lookup that hangs is left behind rather than waited for.
#include "launcher/probe_client.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>

#include "http/completion.hpp"
#include "launcher/connect_race.hpp"
#include "launcher/probe_url.hpp"

namespace velandrix {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// One request and what came back.
struct Exchange {
    unsigned status = 0;
    std::string location;
    std::string firstRead;
};

namespace {

bool isRedirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Interim replies come before the reply itself and are passed over; a switch of
// protocols ends the exchange as it is.
bool isInterim(unsigned status) {
    return status >= 100 && status < 200 && status != 101;
}

asio::awaitable<void> exchangeOnce(asio::io_context& ioc, const Endpoints& endpoints,
                                   const ProbeUrl& url, std::optional<Exchange>& result) {
    ConnectRace race(ioc);
    auto socket = co_await race.connect(endpoints);
    if (!socket) co_return;
    const std::string request =
        "GET " + url.target + " HTTP/1.1\r\nHost: " + hostField(url) + "\r\n\r\n";
    auto [writeError, written] =
        co_await asio::async_write(*socket, asio::buffer(request), awaitTuple);
    if (writeError) co_return;

    boost::beast::flat_buffer buffer;
    std::optional<http::response_parser<http::buffer_body>> reply;
    do {
        reply.emplace();
        auto [headerError, headerBytes] =
            co_await http::async_read_header(*socket, buffer, *reply, awaitTuple);
        if (headerError) co_return;
    } while (isInterim(reply->get().result_int()));
    auto& parser = *reply;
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
            auto [readError, read] =
                co_await http::async_read_some(*socket, buffer, parser, awaitTuple);
            if (readError) break;
        }
        exchange.firstRead.assign(body, sizeof body - parser.get().body().size);
    }
    result = std::move(exchange);
}

}  // namespace

ProbeClient::ProbeClient(Resolver resolver)
    : resolver_(std::move(resolver)), ioc_(std::make_unique<asio::io_context>(1)) {}

ProbeClient::~ProbeClient() = default;

// A request that ends in time leaves nothing pending, and the next one reuses the
// io_context; one given up at its deadline takes its io_context with it.
std::optional<Exchange> ProbeClient::exchangeWithin(const Endpoints& endpoints, const ProbeUrl& url,
                                                    Clock::time_point deadline) const {
    std::optional<Exchange> result;
    ioc_->restart();
    asio::co_spawn(*ioc_, exchangeOnce(*ioc_, endpoints, url, result), asio::detached);
    ioc_->run_until(deadline);
    if (!ioc_->stopped()) {
        ioc_ = std::make_unique<asio::io_context>(1);
        result.reset();
    }
    return result;
}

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
