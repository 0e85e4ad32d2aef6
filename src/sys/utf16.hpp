// UTF-8, the launcher's text everywhere inside, to and from UTF-16, the text of
// Windows' wide calls. Pure, so that every platform tests the same conversion.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velandrix {

// Each byte that begins no valid UTF-8 sequence (a stray continuation byte, an
// overlong form, a surrogate, a value past U+10FFFF, a cut sequence) becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);

// The same conversion for text that must name exactly one thing, such as a
// file: none when any byte begins no valid UTF-8 sequence, since replacing it
// would make distinct byte strings one name.
std::optional<std::u16string> toUtf16Exactly(std::string_view utf8);

// A surrogate without its partner becomes U+FFFD.
std::string toUtf8(std::u16string_view utf16);

// The two halves of a character beyond U+FFFF in UTF-16.
bool isHighSurrogate(char16_t unit);
bool isLowSurrogate(char16_t unit);

}  // namespace velandrix
