// One event loop per thread, each told it is the only thread that runs it.
#include "http/serving_threads.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sys/thread_name.hpp"
#include "sys/usable_cpus.hpp"

namespace velandrix::http {

namespace {

constexpr unsigned fewestServingThreads = 2;
constexpr unsigned mostServingThreads = 4;
constexpr const char* servingThreadName = "serving";

}  // namespace

unsigned servingThreadsFor(unsigned usableCpus) {
    return std::clamp(usableCpus, fewestServingThreads, mostServingThreads);
}

unsigned servingThreadCount() {
    return servingThreadsFor(usableCpus());
}

// Only the posting of work crosses threads: every operation on a socket or
// timer starts on its own loop's thread, so the loops take no lock for them.
ServingThreads::ServingThreads(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        contexts_.push_back(
            std::make_unique<boost::asio::io_context>(BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO));
    }
}

// The threads beside the calling one carry a name, so that listings of the
// process's threads tell them apart, and the first event loop runs once each
// has it: whoever counts them once serving has begun finds them all. The wait
// is a count under a lock, not std::latch: the MinGW build's latch, without a
// futex beneath it, can miss its last count_down and wait for good.
void ServingThreads::run() {
    std::mutex naming;
    std::condition_variable named;
    std::size_t unnamed = contexts_.size() - 1;
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < contexts_.size(); ++i) {
        threads.emplace_back([&, &context = *contexts_[i]] {
            nameThisThread(servingThreadName);
            {
                std::lock_guard lock(naming);
                --unnamed;
            }
            named.notify_one();
            context.run();
        });
    }
    {
        std::unique_lock lock(naming);
        named.wait(lock, [&] { return unnamed == 0; });
    }
    contexts_.front()->run();
    for (auto& thread : threads) thread.join();
}

}  // namespace velandrix::http
