// POSIX file systems take every name as it is: only "/" separates and only NUL
// ends a name, and both are handled where the path is chosen.
#include "webservice/platform_file_names.hpp"

namespace velandrix {

bool platformRefusesName(std::string_view) {
    return false;
}

}  // namespace velandrix
