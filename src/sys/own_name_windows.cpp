// The own name of a path's last element from its directory entry, which holds
// the long name whichever name found it. A link's entry holds the link's own
// name, where the final path of an opened link would name its target.
#include "sys/own_name_windows.hpp"

#include <windows.h>

#include <string_view>

#include "sys/wide_text.hpp"

namespace velandrix {

namespace {

std::wstring_view lastElement(std::wstring_view path) {
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

// The path was opened, so it holds none of the characters that the search
// would read as a pattern: Windows allows none of them in a name.
bool namedByOwnName(const std::string& path) {
    const auto requested = widePath(path);
    if (!requested) return false;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW(requested->c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    const std::wstring_view asked = lastElement(*requested);
    const std::wstring_view own = entry.cFileName;
    return ::CompareStringOrdinal(asked.data(), static_cast<int>(asked.size()), own.data(),
                                  static_cast<int>(own.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace velandrix
