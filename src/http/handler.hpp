// What serves one request: reads the request, fills in the reply.
#pragma once

#include <functional>

#include "http/reply.hpp"
#include "http/request.hpp"

namespace velandrix::http {

using Handler = std::function<void(const Request&, Reply&)>;

}  // namespace velandrix::http
