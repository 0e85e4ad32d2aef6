// Keeps the open connections, so that closing the server can close them all at once.
#pragma once

#include <boost/intrusive/list.hpp>
#include <functional>
#include <memory>
#include <mutex>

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
    void finished(Connection& connection);

    std::mutex mutex_;
    // Each is kept alive, until it leaves the list, by the handler of its end.
    boost::intrusive::list<Connection> connections_;
    bool stopped_ = false;
};

}  // namespace velandrix::http
