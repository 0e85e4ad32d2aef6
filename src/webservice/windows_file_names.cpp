// The Windows file-name refusals, as pure text rules, so that every platform
// tests the rule that only the Windows build applies.
#include "webservice/windows_file_names.hpp"

#include <algorithm>

#include "sys/ascii.hpp"

namespace velandrix {

namespace {

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20;
}

bool holdsRefusedCharacter(std::string_view path) {
    return std::any_of(path.begin(), path.end(),
                       [](char c) { return c == '\\' || c == ':' || isControl(c); });
}

// A digit after COM or LPT: 0-9, or ¹ ² ³ in UTF-8, which Windows also reads as a port.
bool isPortNumber(std::string_view digit) {
    if (digit.size() == 1) return isAsciiDigit(digit[0]);
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// The name before its first "." with the spaces before that "." gone: what
// Windows compares with its device names.
std::string_view deviceBase(std::string_view segment) {
    std::string_view base = segment.substr(0, segment.find('.'));
    while (base.ends_with(' ')) base.remove_suffix(1);
    return base;
}

bool namesDevice(std::string_view segment) {
    const std::string_view base = deviceBase(segment);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (equalsIgnoringCase(base, device)) return true;
    }
    return (startsWithIgnoringCase(base, "COM") || startsWithIgnoringCase(base, "LPT")) &&
           isPortNumber(base.substr(3));
}

bool refusedSegment(std::string_view segment) {
    if (segment.empty() || segment == "." || segment == "..") return false;
    return segment.ends_with('.') || segment.ends_with(' ') || namesDevice(segment);
}

}  // namespace

bool refusedOnWindows(std::string_view decodedPath) {
    if (holdsRefusedCharacter(decodedPath)) return true;
    while (!decodedPath.empty()) {
        const std::size_t slash = decodedPath.find('/');
        if (refusedSegment(decodedPath.substr(0, slash))) return true;
        decodedPath.remove_prefix(slash == std::string_view::npos ? decodedPath.size() : slash + 1);
    }
    return false;
}

}  // namespace velandrix
