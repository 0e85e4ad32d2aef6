// One sendmsg(2) for all the buffers, kept from raising SIGPIPE where the system
// lets a call say so (Linux); elsewhere SIGPIPE is kept off per socket, or ignored.
// Bytes sent before more are held back with MSG_MORE, which outweighs the
// socket's TCP_NODELAY until the next send without it.
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "sys/socket_io.hpp"

namespace velandrix {

namespace {

#ifdef VELANDRIX_HAVE_MSG_NOSIGNAL
constexpr int sendFlags = MSG_DONTWAIT | MSG_NOSIGNAL;
#else
constexpr int sendFlags = MSG_DONTWAIT;
#endif
#ifdef VELANDRIX_HAVE_MSG_MORE
constexpr int moreFlag = MSG_MORE;
#else
constexpr int moreFlag = 0;
#endif

}  // namespace

std::pair<boost::system::error_code, std::size_t> sendNow(
    NativeSocket fd, std::span<const boost::asio::const_buffer> buffers, Sending sending) {
    const int flags = sending == Sending::beforeMore ? sendFlags | moreFlag : sendFlags;
    std::array<iovec, 16> iov;
    msghdr message{};
    message.msg_iov = iov.data();
    const std::size_t count = std::min(buffers.size(), iov.size());
    message.msg_iovlen = static_cast<decltype(message.msg_iovlen)>(count);
    for (std::size_t i = 0; i < count; ++i) {
        iov[i].iov_base = const_cast<void*>(buffers[i].data());
        iov[i].iov_len = buffers[i].size();
    }
    for (;;) {
        const ssize_t sent = ::sendmsg(fd, &message, flags);
        if (sent >= 0) return {{}, static_cast<std::size_t>(sent)};
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {{}, 0};
        if (errno != EINTR) return {{errno, boost::system::generic_category()}, 0};
    }
}

std::int64_t receiveNow(NativeSocket fd, char* data, std::size_t size) {
    return ::recv(fd, data, size, 0);
}

}  // namespace velandrix
