// The executable's path from the system, in a buffer that grows until the path
// fits: a path cut short by the buffer fills it and may lack its end.
#include <windows.h>

#include <string>

#include "sys/executable_path.hpp"
#include "sys/wide_text.hpp"

namespace velandrix {

// The argument vector is the C runtime's, in the ANSI code page; it is not read.
std::string executablePathAtStart(char**) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return utf8Path(std::wstring_view(buffer.data(), length));
        if (buffer.size() >= 32768) return {};  // past the longest path Windows has
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace velandrix
