// The plain-http URLs that discovery probes and the redirects it follows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velandrix {

struct ProbeUrl {
    std::string host;    // without brackets for an IPv6 literal
    std::string port;    // "80" when the URL names none
    std::string target;  // path and query, "/" when empty
};

// Reads "http://host[:port][/path][?query]"; nothing for any other scheme or form.
std::optional<ProbeUrl> parseProbeUrl(std::string_view url);

// The "Host" field of a request for the URL.
std::string hostField(const ProbeUrl& url);

// Resolves a "Location" against the URL it came from (RFC 3986, section 5.2);
// nothing when the result is not plain http.
std::optional<std::string> resolveLocation(std::string_view base, std::string_view location);

}  // namespace velandrix
