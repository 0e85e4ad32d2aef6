// Puts a reply on the wire: status line and headers, then the body, with the
// file spans sent straight from the file.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <string>

#include "http/client_socket.hpp"
#include "http/reply.hpp"

namespace velandrix::http {

// Adds what the server owes every reply: "Date", the body's "Content-Length"
// where a body is allowed, and a sniffed "Content-Type" for an untyped body.
void completeReply(Reply& reply);

// The status line and header section, "Connection" included.
std::string formatHead(const Reply& reply, bool keepAlive, bool http10);

// Writes the reply; `headOnly` leaves the body out. An error means the
// connection can carry nothing more.
boost::asio::awaitable<boost::system::error_code> writeReply(ClientSocket& client,
                                                             const Reply& reply, bool headOnly,
                                                             bool keepAlive, bool http10);

}  // namespace velandrix::http
