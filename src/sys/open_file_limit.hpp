// The process's limit on open descriptors.
#pragma once

#include <optional>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace velandrix {

// Raises the soft limit as far as the hard limit lets it. Programs started from
// the macOS desktop get a soft limit of 256, which a few serving threads and a
// page's worth of connections and files can use up. Failing leaves the limit as
// it was: the server then answers 503 when it runs out.
void raiseOpenFileLimit();

#ifndef _WIN32
// The limit the process had before raiseOpenFileLimit, for the programs it
// starts: a browser's own helpers may still use select(), which cannot take
// descriptors past the usual soft limit. Nothing when it was never raised.
std::optional<rlimit> openFileLimitAtStart();
#endif

}  // namespace velandrix
