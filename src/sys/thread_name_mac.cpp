// macOS: a thread may name only itself.
#include <pthread.h>

#include "sys/thread_name.hpp"

namespace velandrix {

void nameThisThread(const char* name) {
    ::pthread_setname_np(name);
}

}  // namespace velandrix
