// Chooses the handler of a request by its path, once the path is in canonical form.
#pragma once

#include <string>
#include <unordered_map>

#include "http/message.hpp"

namespace velandrix::http {

class Router {
  public:
    // Routes exactly this decoded path.
    void handle(std::string path, Handler handler);
    // Routes every path that no exact route claims: the catch-all route "/".
    void handleOthers(Handler handler);

    // A path not in canonical form is redirected there with 307 and reaches no handler.
    void serve(const Request& request, Reply& reply) const;

  private:
    std::unordered_map<std::string, Handler> exact_;
    Handler others_;
};

}  // namespace velandrix::http
