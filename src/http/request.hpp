// A request as handlers see it: method, target and header fields, valid while the handler runs.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "http/request_target.hpp"

namespace velandrix::http {

struct Request {
    // Exact, case-sensitive text as it arrived.
    std::string_view method;
    RequestTarget target;
    // Header fields in arrival order; the views point into the connection's buffer.
    std::vector<std::pair<std::string_view, std::string_view>> fields;

    // The value of the first field of that name (any case); empty when there is none.
    std::string_view header(std::string_view name) const;
};

}  // namespace velandrix::http
