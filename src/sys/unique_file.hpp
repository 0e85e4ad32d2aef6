// Owns one open file and closes it when it goes: a descriptor on POSIX systems,
// a HANDLE on Windows, where a file needs no C runtime descriptor.
#pragma once

#include <cstdint>
#include <utility>

namespace velandrix {

#ifdef _WIN32
using NativeFile = std::intptr_t;
#else
using NativeFile = int;
#endif
// INVALID_HANDLE_VALUE on Windows.
inline constexpr NativeFile invalidFile = -1;

// Closes a valid file; defined with the platform's file reading.
void closeFile(NativeFile file);

class UniqueFile {
  public:
    UniqueFile() = default;
    explicit UniqueFile(NativeFile file) : file_(file) {}
    UniqueFile(UniqueFile&& other) noexcept : file_(std::exchange(other.file_, invalidFile)) {}
    UniqueFile& operator=(UniqueFile&& other) noexcept {
        if (this != &other) reset(std::exchange(other.file_, invalidFile));
        return *this;
    }
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    ~UniqueFile() { reset(); }

    NativeFile get() const { return file_; }
    bool valid() const { return file_ != invalidFile; }
    void reset(NativeFile file = invalidFile) {
        if (valid()) closeFile(file_);
        file_ = file;
    }

  private:
    NativeFile file_ = invalidFile;
};

}  // namespace velandrix
