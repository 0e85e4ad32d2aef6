// Keeps the open connections, so that closing the server can close them all at once.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "http/connection.hpp"

namespace velandrix::http {

class ConnectionManager {
  public:
    // Runs the connection on its socket's thread until it ends, then calls `ended`. After
    // stopAll() the connection is dropped instead, and `ended` runs at once.
    void start(std::shared_ptr<Connection> connection, std::function<void()> ended);

    // Closes every connection now and refuses new ones.
    void stopAll();

  private:
    void finished(const std::shared_ptr<Connection>& connection);

    std::mutex mutex_;
    std::set<std::shared_ptr<Connection>> connections_;
    bool stopped_ = false;
};

}  // namespace velandrix::http
