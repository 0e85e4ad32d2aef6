// Spans go out with sendfile(2) where the system has it, and through a bounded
// buffer elsewhere.
#include <cerrno>

#ifdef VELANDRIX_HAVE_SENDFILE
#include <sys/sendfile.h>
#endif

#include "http/completion.hpp"
#include "http/file_spans.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
using boost::system::error_code;

#ifdef VELANDRIX_HAVE_SENDFILE
asio::awaitable<error_code> sendFileSpan(ClientSocket& client, NativeFile file, FileSpan span) {
    // sendfile moves `offset` forward itself by what it sent, so the loop counts down only `left`,
    // and a retry resumes at the right byte.
    off_t offset = static_cast<off_t>(span.offset);
    std::uint64_t left = span.length;
    while (left > 0) {
        const ssize_t sent =
            ::sendfile(client.fd(), file, &offset,
                       static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 30)));
        if (sent > 0) {
            left -= static_cast<std::uint64_t>(sent);
        } else if (sent == 0) {
            co_return fileShrank();  // the announced length can no longer be met
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The socket's send buffer is full: the coroutine waits until it is writable, leaving
            // the thread to other work, then tries again from the same offset.
            auto [ec] =
                co_await client.socket().async_wait(asio::socket_base::wait_write, awaitTuple);
            if (ec) co_return ec;
        } else if (errno != EINTR) {
            // An interrupted call (EINTR) goes round the loop again; other errors end the span,
            // perhaps with part of it already sent.
            co_return error_code(errno, boost::system::generic_category());
        }
    }
    co_return error_code{};
}
#else
asio::awaitable<error_code> sendFileSpan(ClientSocket& client, NativeFile file, FileSpan span) {
    return sendFileSpanInParts(client, file, span);
}
#endif

}  // namespace velandrix::http
