// One event loop per thread, each told it is the only thread that runs it.
#include "http/serving_threads.hpp"

#include <algorithm>
#include <thread>

namespace velandrix::http {

namespace {

constexpr unsigned mostServingThreads = 4;

}  // namespace

unsigned servingThreadCount() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, mostServingThreads);
}

ServingThreads::ServingThreads(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        contexts_.push_back(std::make_unique<boost::asio::io_context>(1));
    }
}

void ServingThreads::run() {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < contexts_.size(); ++i) {
        threads.emplace_back([&context = *contexts_[i]] { context.run(); });
    }
    contexts_.front()->run();
    for (auto& thread : threads) thread.join();
}

}  // namespace velandrix::http
