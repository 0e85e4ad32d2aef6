// Opens by the wide path, and reads kind, length and time through the handle.
// Only a file on a disk is a regular file: a name of a device (NUL, CON, COM1)
// opens a character device, and a pipe's name a pipe. The handle is not
// inheritable, and is held by a C runtime descriptor, which closes it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "sys/own_name_windows.hpp"
#include "sys/served_file.hpp"
#include "sys/wide_text.hpp"

namespace velandrix {

namespace {

// FILETIME counts 100 ns from 1601; time_t seconds from 1970.
timespec timeOf(const FILETIME& time) {
    constexpr std::uint64_t from1601To1970 = 116444736000000000ull;
    const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    const std::uint64_t since1970 = ticks > from1601To1970 ? ticks - from1601To1970 : 0;
    timespec converted{};
    converted.tv_sec = static_cast<time_t>(since1970 / 10000000);
    converted.tv_nsec = static_cast<long>(since1970 % 10000000 * 100);
    return converted;
}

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
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(file, &information) != 0;
    opened.fd.reset(::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY));
    if (!opened.fd.valid()) {
        ::CloseHandle(file);
        opened.outOfDescriptors = true;
        return opened;
    }
    if (!known) {
        opened.fd.reset();
        return opened;
    }
    opened.kind = kindOf(file, information);
    opened.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    opened.modified = timeOf(information.ftLastWriteTime);
    return opened;
}

}  // namespace velandrix
