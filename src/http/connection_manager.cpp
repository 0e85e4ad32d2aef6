// Connection bookkeeping shared by the accept loops and the connections on every thread.
#include "http/connection_manager.hpp"

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <exception>
#include <string>
#include <vector>

#include "sys/write_all.hpp"

namespace velandrix::http {

namespace {

// A connection's loop answers every failure it expects; anything that still
// escapes it ends only that connection, and is said where someone may look.
void reportStrayException(const std::exception_ptr& error) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    writeAll(STDERR_FILENO, "Velandrix: a connection ended on an exception: " + what + "\n");
}

}  // namespace

// The connection joins its event loop under the lock, so that stopAll() either
// finds it there to close or has refused it: none starts on a loop that closing
// has already let run dry.
void ConnectionManager::start(std::shared_ptr<Connection> connection, std::function<void()> ended) {
    std::unique_lock lock(mutex_);
    if (stopped_) {
        lock.unlock();
        // Its socket is let go on its own loop, the only thread that may touch it.
        auto executor = connection->executor();
        boost::asio::post(
            executor, [connection = std::move(connection), ended = std::move(ended)] { ended(); });
        return;
    }
    connections_.push_back(*connection);
    auto executor = connection->executor();
    boost::asio::co_spawn(executor, connection->run(),
                          [this, connection, ended = std::move(ended)](std::exception_ptr error) {
                              if (error) reportStrayException(error);
                              finished(*connection);
                              ended();
                          });
}

void ConnectionManager::stopAll() {
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (auto& connection : connections_) open.push_back(connection.shared_from_this());
    }
    for (const auto& connection : open) connection->close();
}

void ConnectionManager::finished(Connection& connection) {
    std::lock_guard lock(mutex_);
    connections_.erase(connections_.iterator_to(connection));
}

}  // namespace velandrix::http
