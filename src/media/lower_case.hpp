// Lower-casing of file-name extensions, which may be written in any script.
#pragma once

#include <string>
#include <string_view>

namespace velandrix::media {

// ASCII letters directly; UTF-8 text through the simple case mappings of the
// Latin, Greek, Cyrillic, Armenian and full-width alphabets. Invalid UTF-8
// bytes become U+FFFD.
std::string lowerCase(std::string_view text);

}  // namespace velandrix::media
