// Whether a path names a file by its own name. Windows also opens a file by
// its 8.3 short name (DATA~1.JSO for data.json), and the extension of that
// other name would give the file another media type.
#pragma once

#include <string>

namespace velandrix {

// True when the last element of `path` is the name of its directory entry, in
// any case, as the file system compares names; false for another name of it,
// such as the short one, or when there is no such entry.
bool namedByOwnName(const std::string& path);

}  // namespace velandrix
