// Reading an open file through its descriptor or handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/unique_file.hpp"

namespace velandrix {

// Up to `size` bytes at `offset`: how many were read, 0 at the file's end, or
// -1 with errno set. Another read's position is not to be relied on after it.
std::int64_t readFileAt(NativeFile file, char* data, std::size_t size, std::uint64_t offset);

// Up to `size` bytes from the file's read position on, which moves past them:
// how many were read, 0 at the file's end, or -1 with errno set.
std::int64_t readFileNext(NativeFile file, char* data, std::size_t size);

}  // namespace velandrix
