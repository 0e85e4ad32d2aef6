// Starting programs on Windows is not built yet: every start fails, so the
// launcher serves and says where on standard error.
#include "window/process_start.hpp"

namespace velandrix {

bool startProcess(const std::vector<std::string>&) {
    return false;
}

}  // namespace velandrix
