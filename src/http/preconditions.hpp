// Conditional requests against a representation that has no entity tag.
#pragma once

#include <optional>

#include "http/date.hpp"
#include "http/message.hpp"

namespace velandrix::http {

enum class Precondition { proceed, notModified, failed };

// Evaluates If-Match, If-Unmodified-Since, If-None-Match and If-Modified-Since in
// the order of RFC 9110 section 13.2.2. `lastModified` is empty when unknown;
// `now` is the current time, which dates with a two-digit year are read against.
Precondition evaluatePreconditions(const Request& request, std::optional<Seconds> lastModified,
                                   Seconds now);

// Whether "If-Range" lets "Range" stand; true when there is no "If-Range". A date
// holds only when it is the modification time, which must be known.
bool ifRangeHolds(const Request& request, std::optional<Seconds> lastModified, Seconds now);

}  // namespace velandrix::http
