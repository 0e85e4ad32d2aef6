// Content sniffing for bodies whose type nobody stated.
#pragma once

#include <string_view>

namespace velandrix::media {

// How many leading bytes sniffing looks at.
inline constexpr std::size_t sniffLength = 512;

// The media type that the signatures of the first 512 bytes suggest; never empty.
std::string_view sniffMediaType(std::string_view bytes);

}  // namespace velandrix::media
