// The serving threads: each runs an event loop of its own, so that a connection
// never changes threads and its requests take no lock.
#pragma once

#include <boost/asio/io_context.hpp>
#include <memory>
#include <vector>

namespace velandrix::http {

// As many as the CPUs the process may run on, at least two and at most a few:
// the load is one browser, and each thread holds descriptors of its own.
unsigned servingThreadsFor(unsigned usableCpus);

// The serving threads for this process's CPUs, whichever way the server waits.
unsigned servingThreadCount();

class ServingThreads {
  public:
    explicit ServingThreads(unsigned count);

    std::size_t size() const { return contexts_.size(); }
    boost::asio::io_context& context(std::size_t index) { return *contexts_[index]; }

    // Runs every event loop, the first on the calling thread, until each has run
    // out of work.
    void run();

  private:
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
};

}  // namespace velandrix::http
