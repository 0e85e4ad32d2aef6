// Serving beside a platform's event loop that must own the main thread.
#pragma once

#include <functional>
#include <string>

namespace velandrix {

struct EventLoop {
    // Runs on the calling thread until stop() is called.
    std::function<void()> run;
    // Makes run() return, also when called before run(). Safe from any thread.
    std::function<void()> stop;
};

// Runs `serve` on a thread of its own and the loop on the calling thread; the
// loop stops once serving has returned. Returns what `serve` returned.
std::string serveBeside(const EventLoop& loop, const std::function<std::string()>& serve);

}  // namespace velandrix
