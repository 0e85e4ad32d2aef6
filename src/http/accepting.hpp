// Taking connections from the listening socket on the serving threads' event
// loops. Where a listening socket can be waited on by several event loops
// (POSIX), each serving thread accepts on a descriptor of its own, so that a
// connection starts on the thread that took it. On Windows a socket joins one
// completion port for good: one thread accepts for all, and each connection
// joins the port of the thread that serves it once it is taken.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <utility>
#include <vector>

#include "sys/result.hpp"
#include "sys/unique_socket.hpp"

namespace velandrix::http {

// The listening sockets that the first serving threads accept on, one each, at
// most `threads` of them, made from `listener`.
Result<std::vector<UniqueSocket>> acceptingListeners(UniqueSocket listener, std::size_t threads);

// The next connection on the listener, non-blocking and never inherited, or why
// none was taken; a closed acceptor ends the wait with an error.
boost::asio::awaitable<std::pair<boost::system::error_code, UniqueSocket>> acceptNext(
    boost::asio::ip::tcp::acceptor& acceptor);

}  // namespace velandrix::http
