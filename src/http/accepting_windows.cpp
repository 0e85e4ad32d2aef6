// One serving thread accepts for all with AcceptEx on its completion port. The
// socket that takes a connection is opened beforehand, never inherited, and
// joins no completion port until it is given to the event loop that serves it.
#include "sys/socket_headers.hpp"
// After the socket headers, which mswsock.h needs.
#include <mswsock.h>

#include <array>
#include <boost/asio/async_result.hpp>
#include <boost/asio/windows/overlapped_ptr.hpp>

#include "http/accepting.hpp"
#include "http/completion.hpp"
#include "sys/stream_socket.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

// AcceptEx writes both ends' addresses, each with 16 bytes to spare.
constexpr DWORD addressRoom = sizeof(sockaddr_in) + 16;
using AddressSpace = std::array<char, 2 * addressRoom>;

// A client that reset its connection before it was taken leaves the listener fine.
error_code acceptError(DWORD error) {
    switch (error) {
        case ERROR_NETNAME_DELETED:
        case ERROR_CONNECTION_ABORTED:
        case WSAECONNRESET:
        case WSAECONNABORTED:
            return make_error_code(boost::system::errc::connection_aborted);
        default:
            return {static_cast<int>(error), asio::error::get_system_category()};
    }
}

template <class Token>
auto acceptInto(asio::ip::tcp::acceptor& acceptor, NativeSocket accepted, AddressSpace& addresses,
                Token&& token) {
    return asio::async_initiate<Token, void(error_code, std::size_t)>(
        [&acceptor, accepted, &addresses](auto handler) {
            asio::windows::overlapped_ptr overlapped(acceptor.get_executor(), std::move(handler));
            DWORD received = 0;
            const BOOL done = ::AcceptEx(acceptor.native_handle(), accepted, addresses.data(), 0,
                                         addressRoom, addressRoom, &received, overlapped.get());
            const DWORD error = ::WSAGetLastError();
            if (!done && error != ERROR_IO_PENDING) {
                overlapped.complete(acceptError(error), 0);
            } else {
                overlapped.release();
            }
        },
        token);
}

// The accepted socket takes on the listener's properties, and is made
// non-blocking for the writes that go around the event loop.
bool setUpAccepted(NativeSocket accepted, NativeSocket listener) {
    u_long on = 1;
    return ::setsockopt(accepted, SOL_SOCKET, SO_UPDATE_ACCEPT_CONTEXT,
                        reinterpret_cast<const char*>(&listener), sizeof listener) == 0 &&
           ::ioctlsocket(accepted, FIONBIO, &on) == 0;
}

}  // namespace

Result<std::vector<UniqueSocket>> acceptingListeners(UniqueSocket listener, std::size_t) {
    std::vector<UniqueSocket> listeners;
    listeners.push_back(std::move(listener));
    return success(std::move(listeners));
}

asio::awaitable<std::pair<error_code, UniqueSocket>> acceptNext(asio::ip::tcp::acceptor& acceptor) {
    UniqueSocket accepted = openStreamSocket(AF_INET);
    if (!accepted.valid()) co_return std::pair{lastSocketError(), UniqueSocket()};
    AddressSpace addresses;
    auto [ec, received] = co_await acceptInto(acceptor, accepted.get(), addresses, awaitTuple);
    // A client that gave up while the accept was pending is known only now.
    if (ec) co_return std::pair{acceptError(static_cast<DWORD>(ec.value())), UniqueSocket()};
    if (!setUpAccepted(accepted.get(), acceptor.native_handle()))
        co_return std::pair{make_error_code(boost::system::errc::connection_aborted),
                            UniqueSocket()};
    co_return std::pair{error_code{}, std::move(accepted)};
}

}  // namespace velandrix::http
