// What the server does when taking a connection fails: a serving launcher
// never ends for it, since the listener outlives whatever failed.
#pragma once

#include <boost/system/error_code.hpp>

namespace velandrix::http {

enum class AcceptRetry {
    // Nothing was lost but the one connection: the next is taken at once, silently.
    atOnce,
    // Descriptors, memory or something unforeseen ran out: the next is taken
    // after a pause, with a line on standard error.
    afterPause,
};

// How the accept loop goes on after `failure`, while the server is open.
AcceptRetry retryAfter(const boost::system::error_code& failure);

}  // namespace velandrix::http
