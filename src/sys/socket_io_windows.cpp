// One WSASend for all the buffers; the socket is non-blocking, so a full one
// answers WSAEWOULDBLOCK at once. Windows raises no signal for a gone peer.
#include <algorithm>
#include <array>
#include <cerrno>

#include "sys/socket_headers.hpp"
#include "sys/socket_io.hpp"

namespace velandrix {

std::pair<boost::system::error_code, std::size_t> sendNow(
    NativeSocket socket, std::span<const boost::asio::const_buffer> buffers, Sending) {
    std::array<WSABUF, 16> pieces;
    const std::size_t count = std::min(buffers.size(), pieces.size());
    for (std::size_t i = 0; i < count; ++i) {
        pieces[i].buf = static_cast<char*>(const_cast<void*>(buffers[i].data()));
        pieces[i].len = static_cast<ULONG>(buffers[i].size());
    }
    DWORD sent = 0;
    if (::WSASend(socket, pieces.data(), static_cast<DWORD>(count), &sent, 0, nullptr, nullptr) ==
        0) {
        return {{}, sent};
    }
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return {{}, 0};
    return {{error, boost::system::system_category()}, 0};
}

std::int64_t receiveNow(NativeSocket socket, char* data, std::size_t size) {
    return ::recv(socket, data, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)), 0);
}

}  // namespace velandrix
