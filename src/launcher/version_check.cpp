// The version comparison of discovery.
#include "launcher/version_check.hpp"

#include <array>

#include "webservice/control_endpoints.hpp"

namespace velandrix {

namespace {

using namespace std::string_view_literals;

// The white space characters outside ASCII, in UTF-8.
constexpr std::array<std::string_view, 19> unicodeSpaces = {
    "\u0085"sv, "\u00A0"sv, "\u1680"sv, "\u2000"sv, "\u2001"sv, "\u2002"sv, "\u2003"sv,
    "\u2004"sv, "\u2005"sv, "\u2006"sv, "\u2007"sv, "\u2008"sv, "\u2009"sv, "\u200A"sv,
    "\u2028"sv, "\u2029"sv, "\u202F"sv, "\u205F"sv, "\u3000"sv};

bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

enum class End { front, back };

// The length of the white space character at that end of `text`; 0 if there is none.
std::size_t spaceAt(std::string_view text, End end) {
    if (text.empty()) return 0;
    if (isAsciiSpace(end == End::front ? text.front() : text.back())) return 1;
    for (auto space : unicodeSpaces) {
        if (end == End::front ? text.starts_with(space) : text.ends_with(space))
            return space.size();
    }
    return 0;
}

}  // namespace

bool isLauncherVersion(std::string_view firstRead) {
    while (auto n = spaceAt(firstRead, End::front)) firstRead.remove_prefix(n);
    while (auto n = spaceAt(firstRead, End::back)) firstRead.remove_suffix(n);
    return firstRead == launcherVersion;
}

}  // namespace velandrix
