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

// accept4 sets both flags in the one call; elsewhere they follow at once. A
// connection that cannot be set up (macOS refuses options on one the client has
// already reset) fails as an aborted connection: the listener is fine.
UniqueSocket acceptConnection(NativeSocket listener) {
#ifdef VELANDRIX_HAVE_ACCEPT4
    UniqueSocket fd(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.valid()) return fd;
    bool ready = true;
#else
    UniqueSocket fd(::accept(listener, nullptr, nullptr));
    if (!fd.valid()) return fd;
    bool ready = ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC) == 0 &&
                 ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK) == 0;
#endif
    if (ready && keepFromSignalling(fd.get())) return fd;
    fd.reset();
    errno = ECONNABORTED;
    return fd;
}

UniqueSocket duplicateListener(NativeSocket listener) {
    return UniqueSocket(::fcntl(listener, F_DUPFD_CLOEXEC, 0));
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
