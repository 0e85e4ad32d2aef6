// Puts a reply on the wire: status line and headers, then the body, with the
// file spans sent straight from the file.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "http/client_socket.hpp"
#include "http/message.hpp"

namespace velandrix::http {

// How the reply is framed for the request it answers.
struct Framing {
    // The connection stays open for another request.
    bool keepAlive = false;
    // The reply to HEAD: header only.
    bool headOnly = false;
    // The request came as HTTP/1.0, which keeps a connection open only when told.
    bool http10 = false;
};

// Clears the framing's keepAlive when the reply's body can end only with the
// connection: a body of unknown length sent to an HTTP/1.0 client, which knows
// no chunks. A reply without a body keeps the connection whatever its file.
// Settled before the reply is written, so that the connection knows at once
// whether it will be reused.
void settleFraming(const Reply& reply, Framing& framing);

// Completes the reply with what the server owes every reply ("Date", the body's
// "Content-Length" where a body is allowed, a sniffed "Content-Type" for an
// untyped body) and writes it, framed as settleFraming left it. A body whose
// length is unknown goes out chunked, or to an HTTP/1.0 client as it is, up to
// the connection's end. An error means the connection can carry nothing more.
boost::asio::awaitable<boost::system::error_code> writeReply(ClientSocket& client, Reply& reply,
                                                             const Framing& framing);

}  // namespace velandrix::http
