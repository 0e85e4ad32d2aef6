// One client connection: reads requests one after another and answers each.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <memory>

#include <boost/beast/http/parser.hpp>

#include "http/client_socket.hpp"
#include "http/discard_body.hpp"
#include "http/message.hpp"

namespace velandrix::http {

using RequestParser = boost::beast::http::request_parser<DiscardBody>;

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(boost::asio::ip::tcp::socket socket, const Handler& handler,
               std::chrono::steady_clock::duration readHeaderLimit);

    // Serves requests until the client leaves, a request is malformed or close() is called.
    boost::asio::awaitable<void> run();

    // Closes the socket at once, cutting off any reply in progress. Safe from any thread.
    void close();

    boost::asio::any_io_executor executor() { return client_.executor(); }

  private:
    // Reads a request header into the parser under the read-header limit.
    boost::asio::awaitable<boost::system::error_code> readHeader(RequestParser& parser, bool first);
    // Reads the rest of an answered request's body and drops it.
    boost::asio::awaitable<boost::system::error_code> discardBody(RequestParser& parser);

    ClientSocket client_;
    boost::beast::flat_buffer buffer_;
    const Handler& handler_;
    std::chrono::steady_clock::duration readHeaderLimit_;
};

}  // namespace velandrix::http
