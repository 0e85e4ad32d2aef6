// On Windows the names that it reads as another file, a stream or a device are refused.
#include "webservice/platform_file_names.hpp"

#include "webservice/windows_file_names.hpp"

namespace velandrix {

bool platformRefusesName(std::string_view decodedPath) {
    return refusedOnWindows(decodedPath);
}

}  // namespace velandrix
