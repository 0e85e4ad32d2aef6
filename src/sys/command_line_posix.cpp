// The argument vector as the kernel passed it.
#include "sys/command_line.hpp"

namespace velandrix {

std::string firstArgumentAtStart(int argc, char** argv) {
    return argc > 1 ? argv[1] : "";
}

}  // namespace velandrix
