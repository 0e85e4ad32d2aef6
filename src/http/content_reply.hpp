// The content reply: one file's bytes with its modification date, media type,
// conditional requests and byte ranges.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "http/message.hpp"
#include "sys/unique_file.hpp"

namespace velandrix::http {

// An open file and its size, taken from the open file.
struct FileContent {
    UniqueFile file;
    std::uint64_t size = 0;
};

// Answers `request` with the content. `name` gives the extension for the media
// type when the reply has no "Content-Type" yet. Content longer than its status
// and than 1 MiB goes out whole as it is read, its length unknown.
void serveBytes(const Request& request, Reply& reply, std::string_view name,
                const timespec& modified, FileContent content);

}  // namespace velandrix::http
