// Reads the executable path the way the kernel handed it to the process.
#include "sys/executable_path.hpp"

#include <string_view>

#ifdef __linux__
#include <sys/auxv.h>
#endif

namespace velandrix {

std::string executablePathAtStart([[maybe_unused]] char** apple) {
#ifdef __APPLE__
    if (apple == nullptr || apple[0] == nullptr) return {};
    std::string_view first = apple[0];
    constexpr std::string_view prefix = "executable_path=";
    if (first.starts_with(prefix)) first.remove_prefix(prefix.size());
    return std::string(first);
#elif defined(__linux__)
    // AT_EXECFN is the file name given to execve, not a resolved path.
    const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    return name != nullptr ? std::string(name) : std::string();
#else
    return {};
#endif
}

}  // namespace velandrix
