// Opened close-on-exec, so that a browser started at the same moment cannot inherit it.
#include <fcntl.h>
#include <unistd.h>

#include "sys/read_only_stream.hpp"

namespace velandrix {

ReadOnlyStream openReadOnly(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {nullptr, &std::fclose};
    ReadOnlyStream stream(::fdopen(fd, "rb"), &std::fclose);
    if (!stream) ::close(fd);
    return stream;
}

}  // namespace velandrix
