// Reply writing. The head and the small pieces of the body go out in one
// gathered write; large file spans go out with sendfile(2) where the system has
// it, and through a bounded buffer elsewhere.
#include "http/reply_writer.hpp"

#include <array>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/container/small_vector.hpp>
#include <cerrno>
#include <cstdio>
#include <tuple>
#include <vector>

#include "http/completion.hpp"
#include "http/date.hpp"
#include "http/file_spans.hpp"
#include "media/sniffer.hpp"
#include "sys/file_reading.hpp"
#include "sys/socket_io.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
using boost::beast::http::field;
using boost::system::error_code;

namespace {

bool bodyAllowed(unsigned status) {
    return status >= 200 && status != 204 && status != 304;
}

// On loopback a head held for a span up to this long costs about a tenth of
// the replies per second against a head sent on its own; for longer spans
// holding it pays, up to twice as many at 512 KiB.
constexpr std::uint64_t holdHeadAboveLength = 128 * 1024;

Sending sendingBefore(const FileSpan& span) {
    return span.length > holdHeadAboveLength ? Sending::beforeMore : Sending::now;
}

error_code lastError() {
    return error_code(errno, boost::system::generic_category());
}

// Collects the pieces that go out together in one gathered write. A reply
// has a few pieces, and only spans read from its file need storage of their own.
class Gather {
  public:
    explicit Gather(std::size_t pieces) : pieces_(pieces) {}
    void add(std::string_view bytes) {
        buffers_.emplace_back(bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    // Reads a small file span into owned storage and adds it.
    error_code addFromFile(NativeFile file, const FileSpan& span) {
        // Reserved before the first, so that the strings, and the views of them, stay in place.
        if (owned_.empty()) owned_.reserve(pieces_);
        owned_.emplace_back();
        if (auto ec = readFileSpan(file, span, owned_.back())) return ec;
        add(owned_.back());
        return {};
    }
    bool fits(std::uint64_t more) const { return size_ + more <= readIntoMemoryLength; }
    asio::awaitable<error_code> flush(ClientSocket& client, Sending sending = Sending::now) {
        if (buffers_.empty()) co_return error_code{};
        auto [ec, sent] = sendNow(client.fd(), buffers_, sending);
        if (!ec && sent < size_) {
            boost::beast::buffers_suffix<Buffers> rest(buffers_);
            rest.consume(sent);
            std::tie(ec, std::ignore) =
                co_await asio::async_write(client.socket(), rest, awaitTuple);
        }
        buffers_.clear();
        owned_.clear();
        size_ = 0;
        co_return ec;
    }

  private:
    using Buffers = boost::container::small_vector<asio::const_buffer, 4>;
    std::size_t pieces_;
    Buffers buffers_;
    std::vector<std::string> owned_;
    std::uint64_t size_ = 0;
};

void appendField(std::string& head, std::string_view name, std::string_view value) {
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
}

void completeReply(Reply& reply, bool chunked) {
    reply.set(field::date, httpDateNow());
    if (!bodyAllowed(reply.status)) {
        reply.body.pieces.clear();
        reply.body.toEnd = false;
        return;
    }
    if (reply.body.toEnd) {
        if (chunked) reply.set(field::transfer_encoding, "chunked");
        return;
    }
    const std::uint64_t size = reply.body.size();
    if (size > 0 && reply.fields.count(field::content_type) == 0) {
        reply.set(field::content_type,
                  media::sniffMediaType(reply.body.textPrefix(media::sniffLength)));
    }
    reply.set(field::content_length, std::to_string(size));
}

// Writes bytes of a body whose length is unknown: as one chunk, or as they are
// where the end of the connection ends the body.
asio::awaitable<error_code> sendPart(ClientSocket& client, std::string_view bytes, bool chunked) {
    if (bytes.empty()) co_return error_code{};
    char sizeLine[24];
    const int sizeLength = std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", bytes.size());
    const std::array<asio::const_buffer, 3> parts = {
        asio::buffer(sizeLine, chunked ? static_cast<std::size_t>(sizeLength) : 0),
        asio::buffer(bytes), asio::buffer("\r\n", chunked ? 2 : 0)};
    auto [ec, n] = co_await asio::async_write(client.socket(), parts, awaitTuple);
    co_return ec;
}

// A body that ends with the connection and could not be read whole ends with a
// reset, which the client cannot take for the body's end.
error_code cutShort(ClientSocket& client, error_code ec) {
    error_code ignored;
    client.socket().set_option(asio::socket_base::linger(true, 0), ignored);
    return ec;
}

// The pieces, then the file read to its end. A failed read leaves a chunked
// body without its last chunk, so the client knows it is incomplete.
asio::awaitable<error_code> sendToEnd(ClientSocket& client, const Body& body, bool chunked) {
    for (const auto& piece : body.pieces) {
        if (auto ec = co_await sendPart(client, std::get<std::string>(piece), chunked))
            co_return ec;
    }
    std::string chunk(readIntoMemoryLength, '\0');
    for (;;) {
        const std::int64_t got = readFileNext(body.file.get(), chunk.data(), chunk.size());
        if (got < 0) co_return chunked ? lastError() : cutShort(client, lastError());
        if (got == 0) break;
        const std::string_view read(chunk.data(), static_cast<std::size_t>(got));
        if (auto ec = co_await sendPart(client, read, chunked)) co_return ec;
    }
    if (!chunked) co_return error_code{};
    auto [ec, n] =
        co_await asio::async_write(client.socket(), asio::buffer("0\r\n\r\n", 5), awaitTuple);
    co_return ec;
}

// The status line and header section, "Connection" included.
std::string formatHead(const Reply& reply, const Framing& framing) {
    std::string head;
    head.reserve(512);
    head += "HTTP/1.1 ";
    head += std::to_string(reply.status);
    head += ' ';
    const auto reason =
        boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(reply.status));
    head.append(reason.data(), reason.size());
    head += "\r\n";
    head += reply.fields.lines();
    if (!framing.keepAlive)
        appendField(head, "Connection", "close");
    else if (framing.http10)
        appendField(head, "Connection", "keep-alive");
    head += "\r\n";
    return head;
}

}  // namespace

void settleFraming(const Reply& reply, Framing& framing) {
    if (reply.body.toEnd && framing.http10 && !framing.headOnly && bodyAllowed(reply.status))
        framing.keepAlive = false;
}

asio::awaitable<error_code> writeReply(ClientSocket& client, Reply& reply, const Framing& framing) {
    const bool chunked = !framing.http10;
    completeReply(reply, chunked);
    const std::string head = formatHead(reply, framing);
    Gather gather(reply.body.pieces.size());
    gather.add(head);
    if (reply.body.toEnd && !framing.headOnly) {
        client.sendPromptly();
        if (auto ec = co_await gather.flush(client)) co_return ec;
        co_return co_await sendToEnd(client, reply.body, chunked);
    }
    if (!framing.headOnly) {
        for (const auto& piece : reply.body.pieces) {
            if (const auto* text = std::get_if<std::string>(&piece)) {
                gather.add(*text);
                continue;
            }
            const auto& span = std::get<FileSpan>(piece);
            if (gather.fits(span.length)) {
                if (auto ec = gather.addFromFile(reply.body.file.get(), span)) co_return ec;
                continue;
            }
            client.sendPromptly();
            // The head and the pieces before a long span share their segment with its start.
            if (auto ec = co_await gather.flush(client, sendingBefore(span))) co_return ec;
            if (auto ec = co_await sendFileSpan(client, reply.body.file.get(), span)) co_return ec;
        }
    }
    co_return co_await gather.flush(client);
}

}  // namespace velandrix::http
