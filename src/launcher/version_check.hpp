// Whether the first bytes of a version reply name this launcher's version.
#pragma once

#include <string_view>

namespace velandrix {

// True when `firstRead`, stripped of leading and trailing white space (ASCII and
// Unicode, in UTF-8), is exactly launcherVersion.
bool isLauncherVersion(std::string_view firstRead);

}  // namespace velandrix
