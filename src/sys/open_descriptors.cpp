// The rules every platform shares: reading a listed name, and the sweep taken
// where no listing can be had.
#include "sys/open_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

namespace velandrix {

void markDescriptorsCloseOnExec(int lowest) {
    if (markOpenDescriptorsCloseOnExec(lowest)) return;
    const int limit = ::getdtablesize();
    for (int fd = lowest; fd < limit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

int descriptorNamed(const char* name) {
    if (*name == '\0') return -1;
    int fd = 0;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return -1;
        const int digit = *name - '0';
        if (fd > (INT_MAX - digit) / 10) return -1;
        fd = fd * 10 + digit;
    }
    return fd;
}

}  // namespace velandrix
