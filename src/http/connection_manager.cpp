// Connection bookkeeping shared by the accept loops and the connections on every thread.
#include "http/connection_manager.hpp"

#include <boost/asio/co_spawn.hpp>

namespace velandrix::http {

void ConnectionManager::start(std::shared_ptr<Connection> connection, std::function<void()> ended) {
    {
        std::unique_lock lock(mutex_);
        if (stopped_) {
            lock.unlock();
            ended();
            return;
        }
        connections_.insert(connection);
    }
    auto executor = connection->executor();
    boost::asio::co_spawn(executor, connection->run(),
                          [this, connection, ended = std::move(ended)](std::exception_ptr) {
                              finished(connection);
                              ended();
                          });
}

void ConnectionManager::stopAll(std::function<void()> whenEmpty) {
    std::set<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        open = connections_;
        if (open.empty()) {
            whenEmpty();
            return;
        }
        whenEmpty_ = std::move(whenEmpty);
    }
    for (const auto& connection : open) connection->close();
}

void ConnectionManager::finished(const std::shared_ptr<Connection>& connection) {
    std::function<void()> whenEmpty;
    {
        std::lock_guard lock(mutex_);
        connections_.erase(connection);
        if (connections_.empty() && whenEmpty_) whenEmpty = std::exchange(whenEmpty_, nullptr);
    }
    if (whenEmpty) whenEmpty();
}

}  // namespace velandrix::http
