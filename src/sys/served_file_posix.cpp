// Opens without blocking, so that a named pipe below the root cannot hold a
// serving thread; the status comes from the open descriptor.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "sys/served_file.hpp"

namespace velandrix {

namespace {

// The one field whose name differs between Apple's and the other systems' stat.
#ifdef __APPLE__
timespec modificationTime(const struct stat& status) {
    return status.st_mtimespec;
}
#else
timespec modificationTime(const struct stat& status) {
    return status.st_mtim;
}
#endif

OpenedFile::Kind kindOf(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return OpenedFile::Kind::regular;
    if (S_ISDIR(status.st_mode)) return OpenedFile::Kind::directory;
    return OpenedFile::Kind::other;
}

}  // namespace

OpenedFile openForServing(const std::string& path) {
    OpenedFile opened;
    opened.file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (opened.file.valid() && ::fstat(opened.file.get(), &status) != 0) opened.file.reset();
    if (!opened.file.valid()) {
        opened.outOfDescriptors = errno == EMFILE || errno == ENFILE;
        return opened;
    }
    opened.kind = kindOf(status);
    opened.size = static_cast<std::uint64_t>(status.st_size);
    opened.modified = modificationTime(status);
    return opened;
}

}  // namespace velandrix
