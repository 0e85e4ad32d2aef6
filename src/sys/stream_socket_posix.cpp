// Where the system cannot open a socket close-on-exec in one step (macOS), the
// flag follows at once; a process started by another thread in between could
// inherit the socket, so sockets are opened before the launcher starts any.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "sys/socket_headers.hpp"
#include "sys/stream_socket.hpp"

namespace velandrix {

void closeSocket(NativeSocket socket) {
    ::close(socket);
}

UniqueSocket openStreamSocket(int family) {
#ifdef VELANDRIX_HAVE_SOCK_CLOEXEC
    UniqueSocket fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
#else
    UniqueSocket fd(::socket(family, SOCK_STREAM, 0));
    if (fd.valid() && ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC) != 0) fd.reset();
#endif
    if (fd.valid() && !keepFromSignalling(fd.get())) fd.reset();
    return fd;
}

// A refused connect to the loopback address fails at once here.
UniqueSocket openProbeSocket(int family) {
    return openStreamSocket(family);
}

boost::system::error_code lastSocketError() {
    return {errno, boost::system::generic_category()};
}

bool keepFromSignalling([[maybe_unused]] NativeSocket fd) {
#ifdef SO_NOSIGPIPE
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) == 0;
#else
    return true;
#endif
}

void ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace velandrix
