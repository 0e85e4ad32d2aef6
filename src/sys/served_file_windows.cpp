// Opens by the wide path, and reads kind, length and time through the handle.
// Only a file on a disk is a regular file: a name of a device (NUL, CON, COM1)
// opens a character device, and a pipe's name a pipe. The handle is not
// inheritable, and is served through as it is: a C runtime descriptor for each
// would bound the replies in flight by the runtime's table (2048 in msvcrt).
#include <windows.h>

#include "sys/own_name_windows.hpp"
#include "sys/served_file.hpp"
#include "sys/wide_text.hpp"
#include "sys/windows_file_time.hpp"

namespace velandrix {

namespace {

OpenedFile::Kind kindOf(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information) {
    if (::GetFileType(file) != FILE_TYPE_DISK) return OpenedFile::Kind::other;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return OpenedFile::Kind::directory;
    return OpenedFile::Kind::regular;
}

bool outOfHandles(DWORD error) {
    return error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NOT_ENOUGH_MEMORY ||
           error == ERROR_NO_SYSTEM_RESOURCES;
}

}  // namespace

// Backup semantics let a directory open as well; others may go on writing,
// renaming and deleting the file while it is served.
OpenedFile openForServing(const std::string& path) {
    OpenedFile opened;
    const auto name = widePath(path);
    if (!name) return opened;
    const HANDLE file = ::CreateFileW(name->c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        opened.outOfDescriptors = outOfHandles(::GetLastError());
        return opened;
    }
    // Another name of the file, such as its short name, names no file here.
    if (!namedByOwnName(path)) {
        ::CloseHandle(file);
        return opened;
    }
    opened.file.reset(reinterpret_cast<NativeFile>(file));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) {
        opened.file.reset();
        return opened;
    }
    opened.kind = kindOf(file, information);
    opened.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    const FILETIME& written = information.ftLastWriteTime;
    opened.modified = timeOfWindowsTicks(static_cast<std::int64_t>(
        (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime));
    return opened;
}

}  // namespace velandrix
