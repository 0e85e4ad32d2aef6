// The connection loop. A request is answered as soon as its header is in: no
// handler reads a body, so a body is only passed over, while the reply goes out,
// so that neither side waits on the other. The read-header limit runs until a
// request's blank line, from the connection's acceptance for its first request
// and from the first byte of the request line for later ones, and over the
// passing of a body from the end of its header; idle keep-alive connections and
// replies have no time limit. Empty lines before a request line are dropped:
// some clients end a body with one. A connection that ends after a reply closes
// gently, since its client may still be sending: the reply would otherwise be
// lost to the reset that bytes left unread at the close cause.
#include "http/connection.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <optional>
#include <string_view>

#include "http/completion.hpp"
#include "http/discard_body.hpp"
#include "http/message.hpp"
#include "http/reply_writer.hpp"
#include "sys/socket_io.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using boost::system::error_code;

namespace {

constexpr std::uint32_t maxHeaderBytes = 64 * 1024;
// What one read between requests asks for: a browser's request header fits.
constexpr std::size_t firstReadSize = 16 * 1024;
// The least that Beast's read_size asks for, whatever the buffer holds.
constexpr std::size_t smallestRead = 512;
// The most a connection buffers: a chunk-size line or trailer that never ends
// fails here instead of growing without bound.
constexpr std::size_t maxBufferedBytes = maxHeaderBytes + firstReadSize;
// The longest announced body passed over to keep a connection; a longer one
// closes it after the reply, which says so. A chunked body's length is known
// only at its end, after the reply has promised to keep the connection, so it
// is passed over whatever its length, under the read-header limit alone.
constexpr std::uint64_t maxDiscardedBody = 1024 * 1024;
// The most bytes of empty lines dropped before one request line; beyond them the
// parser meets the empty lines and refuses them.
constexpr std::size_t maxEmptyLineBytes = maxHeaderBytes;
// How much a closing connection still reads and drops so that its client can
// read the reply before the connection's end reaches it.
constexpr std::size_t closingBytes = 4 * 1024 * 1024;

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

// Whether the body that follows the header is worth passing over to read a next request.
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
                       TimedWaits& firstRequests, TimedWaits& closings,
                       std::chrono::steady_clock::duration readHeaderLimit)
    : client_(std::move(socket)),
      buffer_(maxBufferedBytes),
      handler_(handler),
      firstRequests_(firstRequests),
      closings_(closings),
      readHeaderLimit_(readHeaderLimit) {}

void Connection::close() {
    asio::dispatch(client_.executor(), [self = shared_from_this()] { self->client_.close(); });
}

// A new connection's request seldom comes with it. Its first bytes are waited
// for and then read at once, which spares a read that finds nothing and the
// event loop's own setting up for reads. An error, or nothing when the client left.
asio::awaitable<error_code> Connection::readFirstBytes() {
    {
        TimedWaits::Wait wait(firstRequests_, client_.socket());
        auto [ec] = co_await client_.socket().async_wait(asio::socket_base::wait_read, awaitTuple);
        if (wait.timedOut()) co_return make_error_code(asio::error::timed_out);
        if (ec) co_return ec;
    }
    // Read through the thread's scratch space, so that the buffer takes only what
    // came, or the least any later read asks for, and is not taken again for the
    // reads of the close: most connections end after their first request.
    thread_local std::array<char, firstReadSize> scratch;
    const std::int64_t n = receiveNow(client_.fd(), scratch.data(), scratch.size());
    if (n == 0) co_return make_error_code(beast::http::error::end_of_stream);
    if (n > 0) {
        const auto came = static_cast<std::size_t>(n);
        buffer_.reserve(std::max(came, smallestRead));
        buffer_.commit(
            asio::buffer_copy(buffer_.prepare(came), asio::buffer(scratch.data(), came)));
    }
    co_return error_code{};
}

// Drops the empty lines, CRLF or a bare LF, at the front of the buffer while
// `dropped`, the count of their bytes so far, stays within its bound. True when
// what is left may begin a request line: anything but nothing, or a CR whose LF
// is still to come.
bool Connection::dropEmptyLines(std::size_t& dropped) {
    for (;;) {
        const std::string_view bytes(static_cast<const char*>(buffer_.data().data()),
                                     buffer_.size());
        const std::size_t line = bytes.starts_with('\n') ? 1 : bytes.starts_with("\r\n") ? 2 : 0;
        if (line == 0 || dropped + line > maxEmptyLineBytes)
            return bytes.size() > 0 && bytes != "\r";
        buffer_.consume(line);
        dropped += line;
    }
}

// The limit runs from the connection's acceptance for its first request, and
// from the first byte of the request line for later ones. Between requests a
// connection may idle indefinitely, empty lines or not: they end what came
// before rather than begin a request. A later request that comes whole in its
// first read needs no timer at all.
asio::awaitable<error_code> Connection::readHeader(RequestParser& parser, bool first) {
    auto deadline = std::chrono::steady_clock::now() + readHeaderLimit_;
    std::size_t emptyLineBytes = 0;
    if (first) {
        if (auto ec = co_await readFirstBytes()) co_return ec;
    } else if (!dropEmptyLines(emptyLineBytes)) {
        do {
            auto [ec, n] = co_await client_.socket().async_read_some(buffer_.prepare(firstReadSize),
                                                                     awaitTuple);
            if (ec) co_return ec;
            buffer_.commit(n);
        } while (!dropEmptyLines(emptyLineBytes));
        deadline = std::chrono::steady_clock::now() + readHeaderLimit_;
    }
    std::optional<asio::steady_timer> timer;
    for (;;) {
        if (parser.got_some() || dropEmptyLines(emptyLineBytes)) {
            error_code ec;
            buffer_.consume(parser.put(buffer_.data(), ec));
            if (ec != beast::http::error::need_more) co_return ec;
        }
        if (!timer) timer.emplace(client_.executor(), deadline);
        if (auto ec = co_await readSomeBefore(*timer)) co_return ec;
    }
}

// Reads what arrives into the buffer, giving up at `deadline`'s expiry. A read
// that finds bytes waiting completes before the timer can, however late, so a
// client that never pauses would outrun an expiry that is only awaited: it is
// also checked before each read.
asio::awaitable<error_code> Connection::readSomeBefore(asio::steady_timer& deadline) {
    using namespace asio::experimental::awaitable_operators;
    if (deadline.expiry() <= std::chrono::steady_clock::now()) {
        co_return make_error_code(asio::error::timed_out);
    }
    const std::size_t room = beast::read_size(buffer_, firstReadSize);
    if (room == 0) co_return make_error_code(beast::http::error::buffer_overflow);
    auto& socket = client_.socket();
    auto first = co_await (socket.async_read_some(buffer_.prepare(room), awaitTuple) ||
                           deadline.async_wait(awaitTuple));
    if (first.index() == 1) co_return make_error_code(asio::error::timed_out);
    auto [ec, n] = std::get<0>(first);
    buffer_.commit(n);
    co_return ec;
}

// Feeds the body's bytes in the buffer to the parser, and reads on until the
// body ends under the read-header limit.
asio::awaitable<error_code> Connection::passOverFraming(RequestParser& parser) {
    // Each put() then takes all the chunks the buffer holds, not only the first.
    parser.eager(true);
    asio::steady_timer deadline(client_.executor(), readHeaderLimit_);
    for (;;) {
        error_code ec;
        if (buffer_.size() > 0) buffer_.consume(parser.put(buffer_.data(), ec));
        if (parser.is_done()) co_return error_code{};
        if (ec && ec != beast::http::error::need_more) co_return ec;
        if (auto ec = co_await readSomeBefore(deadline)) co_return ec;
    }
}

// Passes over the body of a request whose connection is to be reused, while the
// reply goes out: true when it was passed over whole, so that the connection can
// read a next request. Otherwise, and on a connection that will not be reused,
// whose end need not wait for the body, what the client sends is dropped until
// the reply has gone, so that a client that sends its whole body before it
// reads never waits on the server.
asio::awaitable<bool> Connection::passOverBody(RequestParser& parser, bool reused,
                                               const bool& replySent,
                                               asio::steady_timer& replySignal) {
    if (reused) {
        const error_code ec = co_await passOverFraming(parser);
        if (!ec) co_return true;
    }
    buffer_.clear();
    while (!replySent) {
        if (co_await readSomeBefore(replySignal)) break;
        buffer_.clear();
    }
    co_return false;
}

// Writes the reply, then wakes the passing over of the body.
asio::awaitable<error_code> Connection::writeAndSignal(Reply& reply, const Framing& framing,
                                                       bool& replySent,
                                                       asio::steady_timer& replySignal) {
    const error_code ec = co_await writeReply(client_, reply, framing);
    replySent = true;
    replySignal.cancel();
    co_return ec;
}

// Sends the reply while the body is passed over. Returns the writing's error and
// whether the body was passed over whole.
asio::awaitable<std::pair<error_code, bool>> Connection::answer(RequestParser& parser, Reply& reply,
                                                                const Framing& framing) {
    using namespace asio::experimental::awaitable_operators;
    if (parser.is_done()) co_return std::pair{co_await writeReply(client_, reply, framing), true};
    bool replySent = false;
    asio::steady_timer replySignal(client_.executor(), asio::steady_timer::time_point::max());
    auto [ec, passed] = co_await (writeAndSignal(reply, framing, replySent, replySignal) &&
                                  passOverBody(parser, framing.keepAlive, replySent, replySignal));
    co_return std::pair{ec, passed};
}

// Ends the sending side, so that the client sees the reply's end at once, and
// drops what it still sends until it closes too or the bounds run out; then the
// connection closes. A client that has closed already ends the wait at its first
// read. The closing time is kept by the thread's closings, so that most closings
// cost nothing beyond the reads: no timer of their own, no race of each read.
asio::awaitable<void> Connection::closeGently() {
    auto& socket = client_.socket();
    error_code ignored;
    socket.shutdown(asio::socket_base::shutdown_send, ignored);
    TimedWaits::Wait wait(closings_, socket);
    for (std::size_t dropped = 0; dropped < closingBytes && !wait.timedOut();) {
        buffer_.clear();
        const std::size_t room = beast::read_size(buffer_, firstReadSize);
        auto [ec, n] = co_await socket.async_read_some(buffer_.prepare(room), awaitTuple);
        if (ec) break;
        dropped += n;
    }
}

asio::awaitable<void> Connection::run() {
    for (bool first = true;; first = false) {
        RequestParser parser;
        parser.header_limit(maxHeaderBytes);
        // An announced length is judged after the header, not refused with it.
        parser.body_limit(boost::none);
        error_code ec = co_await readHeader(parser, first);
        if (!ec && hasUnreadableBodyLength(parser)) ec = beast::http::error::bad_transfer_encoding;
        if (ec) {
            if (auto reply = replyToUnreadable(ec)) {
                Framing closing;
                ec = co_await writeReply(client_, *reply, closing);
                if (!ec) co_await closeGently();
            }
            co_return;
        }

        const auto& header = parser.get().base();
        Reply reply = respond(handler_, header);
        // The parser's own reading of "Connection" (and of the older
        // "Proxy-Connection"), made as the header came, rather than a new parse
        // of the field's list.
        Framing framing{.keepAlive = parser.keep_alive() && bodyCanBePassedOver(parser),
                        .headOnly = header.method() == beast::http::verb::head,
                        .http10 = header.version() == 10};
        settleFraming(reply, framing);
        auto [written, passed] = co_await answer(parser, reply, framing);
        if (written) co_return;
        if (framing.keepAlive && passed) continue;
        co_await closeGently();
        co_return;
    }
}

}  // namespace velandrix::http
