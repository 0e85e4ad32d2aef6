// The request paths that this platform's file system would read as another
// file or a device, refused as a path outside the root is.
#pragma once

#include <string_view>

namespace velandrix {

// True for a decoded request path that must not reach this platform's file system.
bool platformRefusesName(std::string_view decodedPath);

}  // namespace velandrix
