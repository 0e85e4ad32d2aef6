// Plain-text error replies; "nosniff" keeps browsers from reading them as anything else.
#include "http/error_reply.hpp"

#include <string>

namespace velandrix::http {

void errorReply(Reply& reply, std::string_view message, unsigned status) {
    reply.headers.erase("Content-Length");
    reply.headers.set("Content-Type", "text/plain; charset=utf-8");
    reply.headers.set("X-Content-Type-Options", "nosniff");
    reply.status = status;
    reply.setText(std::string(message) + "\n");
}

}  // namespace velandrix::http
