// Linux: the name is the thread's comm, listed in /proc/<pid>/task/<tid>/comm.
#include <pthread.h>

#include "sys/thread_name.hpp"

namespace velandrix {

void nameThisThread(const char* name) {
    ::pthread_setname_np(::pthread_self(), name);
}

}  // namespace velandrix
