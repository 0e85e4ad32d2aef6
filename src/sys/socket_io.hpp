// Sending and receiving on a connected non-blocking socket without waiting:
// most replies go out whole, and most requests come in whole, this way,
// without a trip through the event loop.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <span>
#include <utility>

#include "sys/unique_socket.hpp"

namespace velandrix {

// Whether sent bytes go out at once, or may wait to share a segment with what
// the caller sends next, where the system lets a call say so (Linux).
enum class Sending { now, beforeMore };

// Sends as much of the buffers (the first 16 of them) as the socket takes now;
// how many bytes went, or an error. A full socket sends nothing and no error.
std::pair<boost::system::error_code, std::size_t> sendNow(
    NativeSocket socket, std::span<const boost::asio::const_buffer> buffers,
    Sending sending = Sending::now);

// Receives what has come, up to `size` bytes: how many, 0 when the peer has
// ended the connection, or -1 when nothing came or the connection failed.
std::int64_t receiveNow(NativeSocket socket, char* data, std::size_t size);

}  // namespace velandrix
