// Windows has no descriptor limit to raise: its handles are limited by memory alone.
#include "sys/open_file_limit.hpp"

namespace velandrix {

void raiseOpenFileLimit() {}

}  // namespace velandrix
