// The wide command line, split by CommandLineToArgvW, so that a path in any
// script reaches the launcher whole whatever the ANSI code page.
#include <windows.h>
// After windows.h, which shellapi.h needs.
#include <shellapi.h>

#include "sys/command_line.hpp"
#include "sys/wide_text.hpp"

namespace velandrix {

std::string firstArgumentAtStart(int, char**) {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return {};
    const std::string first = count > 1 ? utf8Path(arguments[1]) : std::string();
    ::LocalFree(arguments);
    return first;
}

}  // namespace velandrix
