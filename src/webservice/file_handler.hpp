// Serves the application's files from the application root.
#pragma once

#include <string>

#include "http/message.hpp"

namespace velandrix {

// Answers GET and HEAD with the file below `root` that the request path names:
// "/" is start.html, a directory is its index.html, nothing outside `root` is served.
void serveFile(const std::string& root, const http::Request& request, http::Reply& reply);

}  // namespace velandrix
