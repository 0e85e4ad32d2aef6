// Spans through memory, alike everywhere.
#include "http/file_spans.hpp"

#include <algorithm>
#include <boost/asio/write.hpp>
#include <cerrno>

#include "http/completion.hpp"
#include "sys/file_reading.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
using boost::system::error_code;

error_code fileShrank() {
    return make_error_code(boost::system::errc::io_error);
}

error_code readFileSpan(NativeFile file, const FileSpan& span, std::string& out) {
    out.resize(static_cast<std::size_t>(span.length));
    std::size_t done = 0;
    // A read may return fewer bytes than asked for, so each pass asks for the rest: for a span at
    // 100 of length 50, a first read of 30 bytes leaves 20 to read at 130.
    while (done < out.size()) {
        const std::int64_t got =
            readFileAt(file, out.data() + done, out.size() - done, span.offset + done);
        if (got < 0) return error_code(errno, boost::system::generic_category());
        // The file ended before the span did; `done` would stop growing here, so going on would
        // loop forever.
        if (got == 0) return fileShrank();
        done += static_cast<std::size_t>(got);
    }
    return {};
}

asio::awaitable<error_code> sendFileSpanInParts(ClientSocket& client, NativeFile file,
                                                FileSpan span) {
    std::string chunk;
    while (span.length > 0) {
        const FileSpan part{span.offset,
                            std::min<std::uint64_t>(span.length, readIntoMemoryLength)};
        if (auto ec = readFileSpan(file, part, chunk)) co_return ec;
        auto [ec, n] = co_await asio::async_write(client.socket(), asio::buffer(chunk), awaitTuple);
        if (ec) co_return ec;
        // `span` is this coroutine's own copy and marks what is left to send. It moves on by the
        // full part because async_write completes without an error only once the whole chunk is
        // written.
        span.offset += part.length;
        span.length -= part.length;
    }
    co_return error_code{};
}

}  // namespace velandrix::http
