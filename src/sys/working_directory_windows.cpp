// The working directory as Windows keeps it for the process; Windows has no
// $PWD of the shell's own to prefer.
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "sys/path.hpp"
#include "sys/wide_text.hpp"
#include "sys/working_directory.hpp"

namespace velandrix {

// The length asked for includes the terminating NUL; the one returned does not.
Result<std::string> workingDirectory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            return failure<std::string>("cannot read the working directory: error " +
                                        std::to_string(::GetLastError()));
        }
        if (length < buffer.size()) return success(utf8Path({buffer.data(), length}));
        buffer.resize(length);
    }
}

bool isAbsolutePath(std::string_view p) {
    return path::windowsRootLength(p) > 0;
}

Result<std::string> absolutePath(std::string_view p) {
    if (isAbsolutePath(p)) return success(path::cleanBelowWindowsRoot(p));
    auto wd = workingDirectory();
    if (!wd.ok()) return wd;
    return success(path::cleanBelowWindowsRoot(wd.value + "/" + std::string(p)));
}

// The profile exists while its user is logged on, and no uninstall removes
// it; the Windows folder would too, but is no place of the user's for a
// browser to start in. Where the profile cannot be found or entered, the
// working directory stays: serving does not depend on it.
void leaveStartingDirectory() {
    PWSTR profile = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &profile))) {
        ::SetCurrentDirectoryW(profile);
    }
    ::CoTaskMemFree(profile);
}

}  // namespace velandrix
