// Sockets on Winsock. Every socket is opened not inheritable:
// Windows hands inheritable handles, sockets among them, to any program started
// with handle inheritance, and a browser holding the listener would keep the
// port after the launcher ends. Errors are passed on as POSIX error numbers,
// so that the server reads them as it does everywhere.
#include "sys/socket_headers.hpp"
// After the socket headers, which mstcpip.h needs.
#include <mstcpip.h>

#include <cerrno>
#include <mutex>

#include "sys/stream_socket.hpp"

namespace velandrix {

namespace {

// Winsock counts its users; the launcher stays one until it ends.
void startWinsock() {
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

int posixError(int wsaError) {
    switch (wsaError) {
        case WSAEWOULDBLOCK:
            return EWOULDBLOCK;
        case WSAEINTR:
            return EINTR;
        case WSAEMFILE:
            return EMFILE;
        case WSAENOBUFS:
            return ENOBUFS;
        case WSAECONNABORTED:
        case WSAECONNRESET:
            return ECONNABORTED;
        case WSAENETDOWN:
            return ENETDOWN;
        case WSAEACCES:
            return EACCES;
        case WSAEADDRINUSE:
            return EADDRINUSE;
        case WSAEAFNOSUPPORT:
            return EAFNOSUPPORT;
        case WSAEINVAL:
            return EINVAL;
        case WSAENOTSOCK:
        case WSANOTINITIALISED:
            return EBADF;
        default:
            return EIO;
    }
}

thread_local int lastError = 0;

UniqueSocket failed() {
    lastError = posixError(::WSAGetLastError());
    return UniqueSocket();
}

}  // namespace

void closeSocket(NativeSocket socket) {
    ::closesocket(socket);
}

UniqueSocket openStreamSocket(int family) {
    startWinsock();
    const SOCKET socket = ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                       WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) return failed();
    return UniqueSocket(socket);
}

// A connect to a refused loopback port is retried for about two seconds unless
// the socket is told to send its SYN once. A system that does not know the
// setting (Wine) refuses it, and the probe goes on without it.
UniqueSocket openProbeSocket(int family) {
    UniqueSocket socket = openStreamSocket(family);
    if (!socket.valid()) return socket;
    TCP_INITIAL_RTO_PARAMETERS once{TCP_INITIAL_RTO_UNSPECIFIED_RTT,
                                    TCP_INITIAL_RTO_NO_SYN_RETRANSMISSIONS};
    DWORD returned = 0;
    ::WSAIoctl(socket.get(), SIO_TCP_INITIAL_RTO, &once, sizeof once, nullptr, 0, &returned,
               nullptr, nullptr);
    return socket;
}

boost::system::error_code lastSocketError() {
    return {lastError, boost::system::generic_category()};
}

// Windows has no SIGPIPE: a write to a socket whose peer has gone fails.
bool keepFromSignalling(NativeSocket) {
    return true;
}

void ignoreBrokenPipes() {}

}  // namespace velandrix
