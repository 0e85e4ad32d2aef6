// UTF-8 to and from the wchar_t text of Windows' wide calls, whose wchar_t is
// a UTF-16 unit. Windows only.
#pragma once

#include <string>
#include <string_view>

#include "sys/utf16.hpp"

namespace velandrix {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t is a UTF-16 unit");

inline std::wstring toWide(std::string_view utf8) {
    const std::u16string utf16 = toUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

inline std::string fromWide(std::wstring_view wide) {
    return toUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace velandrix
