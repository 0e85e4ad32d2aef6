// Text as Windows' wide calls take and give it: UTF-16 in wchar_t, converted
// from and to the launcher's UTF-8 by the pure conversion in utf16.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sys/utf16.hpp"

namespace velandrix {

inline std::wstring wideText(std::string_view utf8) {
    const std::u16string units = toUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

// A path for the file calls: none when the text is not UTF-8, which names no file.
inline std::optional<std::wstring> widePath(std::string_view utf8) {
    auto units = toUtf16Exactly(utf8);
    if (!units) return std::nullopt;
    return std::wstring(units->begin(), units->end());
}

inline std::string utf8Text(std::wstring_view wide) {
    return toUtf8(std::u16string(wide.begin(), wide.end()));
}

// Windows' paths with the "/" that the launcher's paths keep inside.
inline std::string utf8Path(std::wstring_view wide) {
    std::string path = utf8Text(wide);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

}  // namespace velandrix
