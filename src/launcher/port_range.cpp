// Binding the first free port of the range.
#include "launcher/port_range.hpp"

#include "launcher/loopback_listener.hpp"

namespace velandrix {

Result<Listener> listenAvailable(int first, int count) {
    for (int port = first; port < first + count; ++port) {
        if (UniqueSocket fd = listenOnLoopback(port); fd.valid())
            return success(Listener{std::move(fd), port});
    }
    return failure<Listener>("could not open a local Velandrix port");
}

std::string localUrl(int port, std::string_view path) {
    return "http://localhost:" + std::to_string(port) + std::string(path);
}

std::string startUrl(int port) {
    return localUrl(port, "/start.html");
}

}  // namespace velandrix
