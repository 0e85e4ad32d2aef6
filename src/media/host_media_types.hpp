// The host's media-type files: which are read, how they are parsed, and how they amend the table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/media_types.hpp"

namespace velandrix::media {

struct HostMediaTypeFiles {
    // Shared MIME-info glob files: only the first that opens is read.
    std::vector<std::string> globFiles;
    // mime.types files: read, each that opens, only when no glob file opened.
    std::vector<std::string> mimeTypesFiles;
};

// The fixed list of this system's files.
HostMediaTypeFiles hostMediaTypeFiles();

// The built-in table amended from the given files.
MediaTypeTable tableWithHostFiles(const HostMediaTypeFiles& files);

// A media type in normal form: lower-case type and subtype, parameters sorted by
// name, and charset=utf-8 added to text types that lack a charset; nothing when
// the text is not a media type.
std::optional<std::string> normaliseMediaType(std::string_view text);

}  // namespace velandrix::media
