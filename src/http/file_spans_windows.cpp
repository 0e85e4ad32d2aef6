// Spans go out through a bounded buffer: read from the file's handle, written
// with overlapped sends on the socket's completion port. Not with TransmitFile:
// client editions of Windows run at most two TransmitFile operations at a time
// in the whole system and queue the others, so two clients that stop reading
// (a paused video) would hold up every other large reply, even other programs'.
#include "http/file_spans.hpp"

namespace velandrix::http {

boost::asio::awaitable<boost::system::error_code> sendFileSpan(ClientSocket& client,
                                                               NativeFile file, FileSpan span) {
    return sendFileSpanInParts(client, file, span);
}

}  // namespace velandrix::http
