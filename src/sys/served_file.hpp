// Opening a file to serve it, with what the reply needs to know of it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "sys/unique_file.hpp"

namespace velandrix {

struct OpenedFile {
    enum class Kind { regular, directory, other };
    // Invalid when the file could not be opened.
    UniqueFile file;
    Kind kind = Kind::other;
    std::uint64_t size = 0;
    timespec modified{};
    // The open failed for want of descriptors or handles, not for the file.
    bool outOfDescriptors = false;
};

// Opens the file for reading, never inherited, without blocking on a named
// pipe or a device; a directory opens too, as a directory.
OpenedFile openForServing(const std::string& path);

}  // namespace velandrix
