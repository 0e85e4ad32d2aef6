// Plain-text error replies; "nosniff" keeps browsers from reading them as anything else.
#include "http/error_reply.hpp"

#include <string>

namespace velandrix::http {

void errorReply(Reply& reply, std::string_view message, unsigned status) {
    reply.fields.erase(boost::beast::http::field::content_length);
    reply.set(boost::beast::http::field::content_type, "text/plain; charset=utf-8");
    reply.set("X-Content-Type-Options", "nosniff");
    reply.status = status;
    reply.setText(std::string(message) + "\n");
}

}  // namespace velandrix::http
