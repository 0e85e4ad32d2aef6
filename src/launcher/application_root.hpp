// Locates the directory that holds the web application's files.
#pragma once

#include <string>

#include "sys/process_start.hpp"
#include "sys/result.hpp"

namespace velandrix {

// The first argument's directory when it holds a start.html that is not a
// directory; otherwise the Resources/app directory beside the executable's
// Contents/MacOS folder, or the reason neither qualifies.
Result<std::string> applicationRoot(const ProcessStart& start);

}  // namespace velandrix
