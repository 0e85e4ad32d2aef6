// Reads through the file's own handle with ReadFile; a read at an offset names
// it in the OVERLAPPED structure, which on a synchronous handle also moves the
// read position there.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "sys/file_reading.hpp"

namespace velandrix {

namespace {

std::int64_t readFile(int fd, char* data, std::size_t size, OVERLAPPED* at) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (::ReadFile(handle, data, ask, &got, at)) return got;
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
}

}  // namespace

std::int64_t readFileAt(int fd, char* data, std::size_t size, std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return readFile(fd, data, size, &at);
}

std::int64_t readFileNext(int fd, char* data, std::size_t size) {
    return readFile(fd, data, size, nullptr);
}

}  // namespace velandrix
