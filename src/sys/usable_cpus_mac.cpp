// macOS gives a process no mask of CPUs it may not run on: the CPUs online.
#include <thread>

#include "sys/usable_cpus.hpp"

namespace velandrix {

unsigned usableCpus() {
    return std::thread::hardware_concurrency();
}

}  // namespace velandrix
