// Finding a launcher of this version that already serves on the port range.
#pragma once

#include <string>

#include "launcher/probe_client.hpp"

namespace velandrix {

// The start URL of the lowest port whose version endpoint answers this launcher's
// version, or the empty text. Probes one port at a time; never fails.
std::string findExisting(const ProbeClient& client = ProbeClient());

}  // namespace velandrix
