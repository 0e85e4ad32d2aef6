// Reads through pread(2) and read(2), retried when a signal cuts them short.
#include <unistd.h>

#include <cerrno>

#include "sys/file_reading.hpp"

namespace velandrix {

void closeFile(NativeFile fd) {
    ::close(fd);
}

std::int64_t readFileAt(NativeFile fd, char* data, std::size_t size, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) return got;
    }
}

std::int64_t readFileNext(NativeFile fd, char* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

}  // namespace velandrix
