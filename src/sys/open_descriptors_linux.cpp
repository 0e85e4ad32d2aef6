// Linux marks a range of descriptors in one call from 5.11 on; before that, or
// where a seccomp profile refuses the call, the open ones are read from
// /proc/self/fd with the raw getdents64 call, which unlike readdir allocates
// nothing and takes no lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "sys/open_descriptors.hpp"

namespace velandrix {

namespace {

#ifdef VELANDRIX_HAVE_CLOSE_RANGE
bool markRangeCloseOnExec(int lowest) {
    return ::close_range(static_cast<unsigned>(lowest), ~0U, CLOSE_RANGE_CLOEXEC) == 0;
}
#else
// Built without close_range: an older C library, or the portable build, which
// takes the listing as macOS does.
bool markRangeCloseOnExec(int) {
    return false;
}
#endif

bool markDirectoryCloseOnExec(int directory, int lowest) {
    DescriptorListing listing{directory, lowest};
    alignas(dirent64) char entries[4096];
    for (;;) {
        const long filled = ::syscall(SYS_getdents64, directory, entries, sizeof entries);
        if (filled < 0) return false;
        if (filled == 0) return listing.namedItself;
        if (!markListedCloseOnExec<dirent64>(entries, filled, listing)) return false;
    }
}

}  // namespace

bool markOpenDescriptorsCloseOnExec(int lowest) {
    if (markRangeCloseOnExec(lowest)) return true;
    const int directory = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return false;
    const bool marked = markDirectoryCloseOnExec(directory, lowest);
    ::close(directory);
    return marked;
}

}  // namespace velandrix
