// One client connection: reads requests one after another and answers each.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/intrusive/list_hook.hpp>
#include <chrono>
#include <memory>

#include <boost/beast/http/parser.hpp>

#include "http/client_socket.hpp"
#include "http/discard_body.hpp"
#include "http/message.hpp"
#include "http/reply_writer.hpp"
#include "http/timed_waits.hpp"

namespace velandrix::http {

using RequestParser = boost::beast::http::request_parser<DiscardBody>;

// The hook links it among the open connections of the server, which keeps them
// without an allocation of its own for each.
class Connection : public std::enable_shared_from_this<Connection>,
                   public boost::intrusive::list_base_hook<> {
  public:
    // How long a connection that closes after a reply waits for its client's end.
    static constexpr std::chrono::seconds closingTime{3};

    // The first request is waited for among `firstRequests`, under their limit;
    // `readHeaderLimit` is the limit of later requests from their first byte.
    // After a reply that ends the connection, the client's end is waited for
    // among `closings`, for `closingTime`.
    Connection(boost::asio::ip::tcp::socket socket, const Handler& handler,
               TimedWaits& firstRequests, TimedWaits& closings,
               std::chrono::steady_clock::duration readHeaderLimit);

    // Serves requests until the client leaves, a request is malformed or close() is called.
    boost::asio::awaitable<void> run();

    // Closes the socket at once, cutting off any reply in progress. Safe from any thread.
    void close();

    boost::asio::any_io_executor executor() { return client_.executor(); }

  private:
    boost::asio::awaitable<boost::system::error_code> readFirstBytes();
    bool dropEmptyLines(std::size_t& dropped);
    // Reads a request header into the parser under the read-header limit.
    boost::asio::awaitable<boost::system::error_code> readHeader(RequestParser& parser, bool first);
    boost::asio::awaitable<boost::system::error_code> readSomeBefore(
        boost::asio::steady_timer& deadline);
    boost::asio::awaitable<boost::system::error_code> passOverFraming(RequestParser& parser);
    boost::asio::awaitable<bool> passOverBody(RequestParser& parser, bool reused,
                                              const bool& replySent,
                                              boost::asio::steady_timer& replySignal);
    boost::asio::awaitable<boost::system::error_code> writeAndSignal(
        Reply& reply, const Framing& framing, bool& replySent,
        boost::asio::steady_timer& replySignal);
    boost::asio::awaitable<std::pair<boost::system::error_code, bool>> answer(
        RequestParser& parser, Reply& reply, const Framing& framing);
    boost::asio::awaitable<void> closeGently();

    ClientSocket client_;
    boost::beast::flat_buffer buffer_;
    const Handler& handler_;
    TimedWaits& firstRequests_;
    TimedWaits& closings_;
    std::chrono::steady_clock::duration readHeaderLimit_;
};

}  // namespace velandrix::http
