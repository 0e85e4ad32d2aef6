// The connection loop. A request is answered as soon as its header is in: no
// handler reads a body, so a body is only passed over, after the reply, on the
// way to the next request. The read-header limit runs until a request's blank
// line, from the connection's acceptance for its first request and from the
// first byte for later ones, and over the passing of a body before it; idle
// keep-alive connections and replies have no time limit.
#include "http/connection.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>

#include "http/completion.hpp"
#include "http/discard_body.hpp"
#include "http/message.hpp"
#include "http/reply_writer.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using boost::system::error_code;

namespace {

constexpr std::uint32_t maxHeaderBytes = 64 * 1024;
// What one read between requests asks for: a browser's request header fits.
constexpr std::size_t firstReadSize = 16 * 1024;
// The most a connection buffers: a chunk-size line or trailer that never ends
// fails here instead of growing without bound.
constexpr std::size_t maxBufferedBytes = maxHeaderBytes + firstReadSize;
// The longest body passed over to keep a connection; a longer one closes it after the reply.
constexpr std::uint64_t maxDiscardedBody = 1024 * 1024;

// The reply to a request that could not be read, or nothing when the client
// simply went away or ran out of time.
std::optional<Reply> replyToUnreadable(const error_code& ec) {
    if (ec.category() != make_error_code(beast::http::error::end_of_stream).category() ||
        ec == beast::http::error::end_of_stream || ec == beast::http::error::partial_message) {
        return std::nullopt;
    }
    Reply reply;
    if (ec == beast::http::error::header_limit) {
        errorReply(reply, "Request Header Fields Too Large", 431);
    } else {
        errorReply(reply, "Bad Request", 400);
    }
    return reply;
}

// Requests that never come from a browser are answered here without a handler.
std::optional<Reply> replyToUnusualForm(const beast::http::request_header<>& header) {
    if (header.target() != "*" && header.method() != beast::http::verb::connect)
        return std::nullopt;
    Reply reply;
    if (header.method() != beast::http::verb::options || header.target() != "*") {
        errorReply(reply, "Bad Request", 400);
    }
    return reply;
}

// A request whose transfer coding does not end in chunked has a body of unknown
// length: reading on would take its body for the next request. An HTTP/1.0
// sender knows no transfer codings, so its framing is taken for faulty whatever
// the coding says (RFC 9112, 6.1).
bool hasUnreadableBodyLength(const RequestParser& parser) {
    const auto& header = parser.get().base();
    return header.count(beast::http::field::transfer_encoding) > 0 &&
           (!parser.chunked() || header.version() < 11);
}

// Whether the body that follows the header can be passed over to read a next request.
// "100 Continue" is never sent, since no body is ever read: a client that waits
// for it gets the final reply instead and may then send its body or not.
bool bodyCanBePassedOver(const RequestParser& parser) {
    const auto length = parser.content_length();
    return !length || *length <= maxDiscardedBody;
}

Reply respond(const Handler& handler, const beast::http::request_header<>& header) {
    if (auto reply = replyToUnusualForm(header)) return std::move(*reply);
    Reply reply;
    auto target = parseRequestTarget(header.target());
    if (!target.ok()) {
        errorReply(reply, "Bad Request", 400);
        return reply;
    }
    handler(Request{header, std::move(target.value)}, reply);
    return reply;
}

}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, const Handler& handler,
                       std::chrono::steady_clock::duration readHeaderLimit)
    : client_(std::move(socket)),
      buffer_(maxBufferedBytes),
      handler_(handler),
      readHeaderLimit_(readHeaderLimit) {}

void Connection::close() {
    asio::dispatch(client_.executor(), [self = shared_from_this()] { self->client_.close(); });
}

// The limit runs from the first byte of a request, and for the first request of
// a connection from its acceptance. Between requests a connection may idle
// indefinitely, and a later request that comes whole in its first read needs no
// timer at all.
asio::awaitable<error_code> Connection::readHeader(RequestParser& parser, bool first) {
    auto& stream = client_.stream();
    if (!first && buffer_.size() == 0) {
        auto [ec, n] = co_await stream.async_read_some(buffer_.prepare(firstReadSize), awaitTuple);
        if (ec) co_return ec;
        buffer_.commit(n);
    }
    if (buffer_.size() > 0) {
        error_code ec;
        buffer_.consume(parser.put(buffer_.data(), ec));
        if (ec != beast::http::error::need_more) co_return ec;
    }
    stream.expires_after(readHeaderLimit_);
    auto [ec, n] = co_await beast::http::async_read_header(stream, buffer_, parser, awaitTuple);
    stream.expires_never();
    co_return ec;
}

// Passes over the rest of the body under the read-header limit: it stands
// between the connection and its next request.
asio::awaitable<error_code> Connection::discardBody(RequestParser& parser) {
    parser.body_limit(maxDiscardedBody);
    auto& stream = client_.stream();
    stream.expires_after(readHeaderLimit_);
    auto [ec, n] = co_await beast::http::async_read(stream, buffer_, parser, awaitTuple);
    stream.expires_never();
    co_return ec;
}

asio::awaitable<void> Connection::run() {
    for (bool first = true;; first = false) {
        RequestParser parser;
        parser.header_limit(maxHeaderBytes);
        // An announced length is judged after the reply, not refused with the header.
        parser.body_limit(boost::none);
        error_code ec = co_await readHeader(parser, first);
        if (!ec && hasUnreadableBodyLength(parser)) ec = beast::http::error::bad_transfer_encoding;
        if (ec) {
            if (auto reply = replyToUnreadable(ec)) co_await writeReply(client_, *reply, {});
            co_return;
        }

        const auto& header = parser.get().base();
        Reply reply = respond(handler_, header);
        if (reply.closeConnection) co_return;
        const Framing framing{.keepAlive = parser.get().keep_alive() && bodyCanBePassedOver(parser),
                              .headOnly = header.method() == beast::http::verb::head,
                              .http10 = header.version() == 10};
        ec = co_await writeReply(client_, reply, framing);
        if (ec || !framing.keepAlive) co_return;
        if (!parser.is_done() && co_await discardBody(parser)) co_return;
    }
}

}  // namespace velandrix::http
