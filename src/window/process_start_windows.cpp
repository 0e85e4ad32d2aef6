// Process start through CreateProcessW. The program is named on its own, so a
// path with spaces is never split into a shorter program's name, and the
// command line is quoted so that the program splits it back into the same
// arguments. No handle is inherited: Windows makes handles, sockets among them,
// inheritable by default, and a browser that inherited the listening socket
// would hold the port after the launcher has ended. The started program has
// no standard handles of ours; a browser needs none.
#include <windows.h>

#include "sys/wide_text.hpp"
#include "window/command_line.hpp"
#include "window/process_start.hpp"

namespace velandrix {

bool startProcess(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) return false;
    const std::wstring program = wideText(arguments[0]);
    // CreateProcessW may write into the command line, so it is a buffer of our own.
    std::wstring commandLine = wideText(windowsCommandLine(arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &started)) {
        return false;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

}  // namespace velandrix
