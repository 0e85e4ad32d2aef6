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

// Completes the reply with what the server owes every reply ("Date", the body's
// "Content-Length" where a body is allowed, a sniffed "Content-Type" for an
// untyped body) and writes it. A body whose length is unknown goes out chunked,
// or to an HTTP/1.0 client as it is, ending with the connection: then the
// framing's keepAlive is cleared. An error means the connection can carry
// nothing more.
boost::asio::awaitable<boost::system::error_code> writeReply(ClientSocket& client, Reply& reply,
                                                             Framing& framing);

}  // namespace velandrix::http
