// The serving thread stops the loop itself, so the process ends however serving
// ends: closed by the idle watchdog, by the desktop's quit, or failing.
#include "launcher/event_loop.hpp"

#include <thread>

namespace velandrix {

std::string serveBeside(const EventLoop& loop, const std::function<std::string()>& serve) {
    std::string error;
    std::thread serving([&] {
        error = serve();
        loop.stop();
    });
    loop.run();
    serving.join();
    return error;
}

}  // namespace velandrix
