// macOS has no call that marks a range of descriptors, but /dev/fd lists the
// open ones. It is read with __getdirentries64, the system call beneath
// readdir, since readdir allocates and takes locks that another thread of the
// launcher may have held at the fork. The call is in libSystem without a public
// declaration, so it is looked up as the launcher loads; without it, the sweep.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

#include "sys/open_descriptors.hpp"

namespace velandrix {

namespace {

// Fills the buffer with the next entries of the directory, each a struct
// dirent; 0 at its end.
using ReadEntries = ssize_t (*)(int directory, void* buffer, std::size_t size, off_t* position);

// Looked up before any thread starts: dlsym is no call for a forked child.
const ReadEntries readEntries =
    reinterpret_cast<ReadEntries>(::dlsym(RTLD_DEFAULT, "__getdirentries64"));

bool markDirectoryCloseOnExec(int directory, int lowest) {
    DescriptorListing listing{directory, lowest};
    alignas(dirent) char entries[8192];
    off_t position = 0;
    for (;;) {
        const ssize_t filled = readEntries(directory, entries, sizeof entries, &position);
        if (filled < 0) return false;
        if (filled == 0) return listing.namedItself;
        if (!markListedCloseOnExec<dirent>(entries, filled, listing)) return false;
    }
}

}  // namespace

bool markOpenDescriptorsCloseOnExec(int lowest) {
    if (readEntries == nullptr) return false;
    const int directory = ::open("/dev/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return false;
    const bool marked = markDirectoryCloseOnExec(directory, lowest);
    ::close(directory);
    return marked;
}

}  // namespace velandrix
