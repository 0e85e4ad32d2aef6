// Where the system cannot open a socket close-on-exec in one step (macOS), the
// flag follows at once; a process started by another thread in between could
// inherit the socket, so sockets are opened before the launcher starts any.
#include "sys/stream_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>

namespace velandrix {

UniqueFd openStreamSocket(int family) {
#ifdef SOCK_CLOEXEC
    return UniqueFd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
#else
    UniqueFd fd(::socket(family, SOCK_STREAM, 0));
    if (fd.valid() && ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC) != 0) fd.reset();
    return fd;
#endif
}

}  // namespace velandrix
