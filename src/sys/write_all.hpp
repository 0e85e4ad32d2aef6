// Writing the launcher's few lines to standard output and standard error.
#pragma once

#include <string_view>

namespace velandrix {

// Writes all of `text` to the descriptor. A failure is dropped: these are the
// launcher's last words or a notice, and nobody is left to tell.
void writeAll(int fd, std::string_view text);

}  // namespace velandrix
