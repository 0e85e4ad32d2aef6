// Marking a process's descriptors close-on-exec, for a forked child about to exec.
#pragma once

#include <fcntl.h>

namespace velandrix {

// Marks every descriptor from `lowest` up close-on-exec, at a cost that grows
// with the number open rather than with the descriptor limit, which may be in
// the millions: by the system's own means where it has one, otherwise each
// descriptor below getdtablesize() in turn. Async-signal-safe and allocates
// nothing, so a child forked from a threaded process may call it.
void markDescriptorsCloseOnExec(int lowest);

// One per platform: marks every open descriptor from `lowest` up close-on-exec
// by the system's own means (a call that marks a range, a listing of the
// process's descriptors), or returns false when it has none at hand. A listing
// counts only when it names the descriptor it is read through, as every true
// listing does: a directory in its place that is none, such as an empty one
// where /proc is no procfs, leaves the sweep to do the marking. Also
// async-signal-safe and allocation-free.
bool markOpenDescriptorsCloseOnExec(int lowest);

// The descriptor a name in a listing of the process's descriptors stands for;
// -1 for "." and "..", and for anything else that is no descriptor number.
int descriptorNamed(const char* name);

// A listing of the process's descriptors, read through `directory`, that marks
// those from `lowest` up.
struct DescriptorListing {
    int directory;
    int lowest;
    // Whether the entries so far named `directory`.
    bool namedItself = false;
};

// Marks the descriptors that one buffer of a listing names: `filled` bytes of
// records of the platform's directory entry type, each giving its own length.
// False on a record that gives none. Marking changes no entry of the listing,
// so it can go on while the listing is read.
template <class DirectoryEntry>
bool markListedCloseOnExec(const char* entries, long filled, DescriptorListing& listing) {
    for (long at = 0; at < filled;) {
        const auto* entry = reinterpret_cast<const DirectoryEntry*>(entries + at);
        if (entry->d_reclen == 0) return false;
        const int fd = descriptorNamed(entry->d_name);
        if (fd >= listing.lowest) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        listing.namedItself = listing.namedItself || fd == listing.directory;
        at += entry->d_reclen;
    }
    return true;
}

}  // namespace velandrix
