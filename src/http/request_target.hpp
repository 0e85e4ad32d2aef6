// The request target: its path in escaped and decoded form, its query, and the canonical path.
#pragma once

#include <string>
#include <string_view>

#include "sys/result.hpp"

namespace velandrix::http {

struct RequestTarget {
    // The path as it arrived when its percent-encoding is valid for a path,
    // otherwise the decoded path encoded anew.
    std::string escapedPath;
    // The percent-decoded path; may hold any byte, NUL included.
    std::string path;
    // The text after the first "?", as it arrived.
    std::string query;
};

// Reads an origin-form ("/path?query") or absolute-form ("http://host/path") target;
// fails on any other form and on a malformed percent-encoding.
Result<RequestTarget> parseRequestTarget(std::string_view target);

// "/" for the empty path; otherwise the path rooted and cleaned, keeping a trailing "/".
std::string canonicalPath(std::string_view escapedPath);

// Percent-encodes every byte above 127.
std::string escapeNonAscii(std::string_view text);

}  // namespace velandrix::http
