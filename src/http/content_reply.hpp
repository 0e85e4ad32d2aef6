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

// A file whose status says it is empty may hold bytes all the same (files of
// /proc, some FUSE file systems); this much of it is read to learn its length.
inline constexpr std::size_t maxUnannouncedLength = 1024 * 1024;

// Answers `request` with the content. `name` gives the extension for the media
// type when the reply has no "Content-Type" yet. Content of size 0 is read to
// learn its real length; when it is longer than maxUnannouncedLength the reply
// closes the connection.
void serveBytes(const Request& request, Reply& reply, std::string_view name,
                const timespec& modified, FileContent content);

}  // namespace velandrix::http
