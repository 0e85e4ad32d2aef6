// The launcher's route table: the two control endpoints, and the files for
// every other path.
#pragma once

#include <string>

#include "http/router.hpp"
#include "webservice/control_endpoints.hpp"

namespace velandrix {

// Registers the routes on `router`; the liveness record and the root must
// outlive it.
void addRoutes(http::Router& router, LivenessRecord& liveness, const std::string& root);

}  // namespace velandrix
