// Windows: the process's affinity mask, which a job or `start /affinity` may
// narrow. The mask covers one processor group; a process whose threads run in
// several groups gets none, and then every active processor of every group counts.
// From Windows 11 on a process spans the groups and the mask is its first
// group's, which holds 64 processors when there is more than one group.
#include <windows.h>

#include <bit>
#include <cstdint>

#include "sys/usable_cpus.hpp"

namespace velandrix {

unsigned usableCpus() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    return ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
}

}  // namespace velandrix
