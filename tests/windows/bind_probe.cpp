// A second Windows program that tries to take the launcher's port: it binds the
// port on 127.0.0.1 plainly and with SO_REUSEADDR, and on the wildcard address
// with SO_REUSEADDR, and prints one line for each, "refused" or "bound".
// Usage: bind_probe.exe <port>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool binds(unsigned short port, unsigned long address, bool reuse) {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    const BOOL on = TRUE;
    if (reuse)
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(address);
    const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
                       ::listen(s, SOMAXCONN) == 0;
    ::closesocket(s);
    return bound;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 2;
    const auto port = static_cast<unsigned short>(std::atoi(argv[1]));
    std::printf("loopback %s\n", binds(port, INADDR_LOOPBACK, false) ? "bound" : "refused");
    std::printf("loopback-reuse %s\n", binds(port, INADDR_LOOPBACK, true) ? "bound" : "refused");
    std::printf("wildcard-reuse %s\n", binds(port, INADDR_ANY, true) ? "bound" : "refused");
    return 0;
}
