// The plain-text error reply.
#pragma once

#include <string_view>

#include "http/reply.hpp"

namespace velandrix::http {

// Sends `message` and a newline as plain text with `status`; other headers already set stay.
void errorReply(Reply& reply, std::string_view message, unsigned status);

}  // namespace velandrix::http
