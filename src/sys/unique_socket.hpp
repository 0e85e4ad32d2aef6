// Owns one socket and closes it when it goes: a descriptor on POSIX systems, a
// SOCKET on Windows, where sockets are closed by their own call.
#pragma once

#include <cstdint>
#include <utility>

namespace velandrix {

#ifdef _WIN32
using NativeSocket = std::uintptr_t;
inline constexpr NativeSocket invalidSocket = ~NativeSocket{0};
#else
using NativeSocket = int;
inline constexpr NativeSocket invalidSocket = -1;
#endif

// Closes a valid socket; defined with the platform's socket calls.
void closeSocket(NativeSocket socket);

class UniqueSocket {
  public:
    UniqueSocket() = default;
    explicit UniqueSocket(NativeSocket socket) : socket_(socket) {}
    UniqueSocket(UniqueSocket&& other) noexcept
        : socket_(std::exchange(other.socket_, invalidSocket)) {}
    UniqueSocket& operator=(UniqueSocket&& other) noexcept {
        if (this != &other) reset(std::exchange(other.socket_, invalidSocket));
        return *this;
    }
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;
    ~UniqueSocket() { reset(); }

    NativeSocket get() const { return socket_; }
    bool valid() const { return socket_ != invalidSocket; }
    NativeSocket release() { return std::exchange(socket_, invalidSocket); }
    void reset(NativeSocket socket = invalidSocket) {
        if (valid()) closeSocket(socket_);
        socket_ = socket;
    }

  private:
    NativeSocket socket_ = invalidSocket;
};

}  // namespace velandrix
