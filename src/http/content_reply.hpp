// The content reply: one file's bytes with its modification date, media type,
// conditional requests and byte ranges.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "http/message.hpp"
#include "sys/unique_fd.hpp"

namespace velandrix::http {

// An open file and its size, taken from the descriptor.
struct FileContent {
    UniqueFd file;
    std::uint64_t size = 0;
};

// A regular file's status may misstate its length: files of /proc say they are
// empty, sysfs files a page for a few bytes. Files whose status says no more
// than readAheadLength are read, up to maxLearnedLength, to learn their true length.
inline constexpr std::size_t readAheadLength = 64 * 1024;
inline constexpr std::size_t maxLearnedLength = 1024 * 1024;

// Answers `request` with the content. `name` gives the extension for the media
// type when the reply has no "Content-Type" yet. Content longer than its status
// and than maxLearnedLength goes out whole as it is read, its length unknown.
void serveBytes(const Request& request, Reply& reply, std::string_view name,
                const timespec& modified, FileContent content);

}  // namespace velandrix::http
