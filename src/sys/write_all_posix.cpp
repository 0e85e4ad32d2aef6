// A line goes out in one write unless the descriptor takes less, so lines of
// several threads do not interleave.
#include "sys/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace velandrix {

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace velandrix
