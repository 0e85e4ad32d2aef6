// Reads through the file's own handle with ReadFile; a read at an offset names
// it in the OVERLAPPED structure, which on a synchronous handle also moves the
// read position there.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "sys/file_reading.hpp"

namespace velandrix {

namespace {

std::int64_t readFile(NativeFile file, char* data, std::size_t size, OVERLAPPED* at) {
    const auto handle = reinterpret_cast<HANDLE>(file);
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (::ReadFile(handle, data, ask, &got, at)) return got;
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
}

}  // namespace

void closeFile(NativeFile file) {
    ::CloseHandle(reinterpret_cast<HANDLE>(file));
}

std::int64_t readFileAt(NativeFile file, char* data, std::size_t size, std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return readFile(file, data, size, &at);
}

std::int64_t readFileNext(NativeFile file, char* data, std::size_t size) {
    return readFile(file, data, size, nullptr);
}

}  // namespace velandrix
