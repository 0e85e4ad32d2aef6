// URL handling for discovery: just enough of RFC 3986 for plain-http redirects.
#include "launcher/probe_url.hpp"

#include <algorithm>
#include <vector>

#include "sys/ascii.hpp"

namespace velandrix {

namespace {

// The scheme of a reference, lower-cased; empty when the reference has none.
std::string schemeOf(std::string_view reference) {
    const auto colon = reference.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    const auto scheme = reference.substr(0, colon);
    // Characters such as "/" and "?" fail this test, so a colon further along, as in "/a?t=1:2",
    // does not give a relative reference a scheme.
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return isAsciiAlnum(c) || c == '+' || c == '-' || c == '.';
    });
    if (!valid || !isAsciiAlpha(scheme[0])) return {};
    std::string lower(scheme);
    for (auto& c : lower) c = asciiLower(c);
    return lower;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view path) {
    std::vector<std::string_view> kept;
    bool trailingSlash = false;
    std::size_t begin = path.starts_with('/') ? 1 : 0;
    // The "<=" gives a path ending in "/" one last, empty segment: "/a/" keeps "a" and "", which
    // are joined again as "/a/".
    while (begin <= path.size()) {
        const auto end = std::min(path.find('/', begin), path.size());
        const auto segment = path.substr(begin, end - begin);
        const bool last = end == path.size();
        if (segment == "..") {
            // A ".." at the root has nothing to drop and is ignored. As the last segment it leaves
            // a directory: "/a/b/.." becomes "/a/".
            if (!kept.empty()) kept.pop_back();
            trailingSlash = last;
        } else if (segment == ".") {
            trailingSlash = last;
        } else {
            kept.push_back(segment);
            trailingSlash = false;
        }
        begin = end + 1;
    }
    std::string out;
    for (auto segment : kept) {
        out += '/';
        out += segment;
    }
    if (trailingSlash || out.empty()) out += '/';
    return out;
}

// Views into the text given to split, valid only as long as that text is.
struct Parts {
    std::string_view authority, path, query;  // query includes its "?"
};

Parts split(std::string_view afterScheme) {
    Parts parts;
    afterScheme.remove_prefix(2);  // "//"
    const auto pathStart = std::min(afterScheme.find_first_of("/?"), afterScheme.size());
    parts.authority = afterScheme.substr(0, pathStart);
    const auto rest = afterScheme.substr(pathStart);
    const auto question = std::min(rest.find('?'), rest.size());
    parts.path = rest.substr(0, question);
    parts.query = rest.substr(question);
    return parts;
}

std::string_view withoutFragment(std::string_view text) {
    return text.substr(0, text.find('#'));
}

}  // namespace

std::optional<ProbeUrl> parseProbeUrl(std::string_view url) {
    url = withoutFragment(url);
    if (!startsWithIgnoringCase(url, "http://")) return std::nullopt;
    const Parts parts = split(url.substr(5));
    std::string_view authority = parts.authority;
    // User information ends at the last "@" and is dropped, so it reaches neither the host nor the
    // request.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    ProbeUrl result;
    std::string_view port;
    // Brackets are tested first because the colons inside an IPv6 literal would otherwise be taken
    // for the start of the port.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        result.host = authority.substr(1, close - 1);
        const auto after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) return std::nullopt;
        if (!after.empty()) port = after.substr(1);
    } else {
        const auto colon = authority.find(':');
        result.host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    // An empty port, as in "host:", passes here and becomes 80 below. A second colon outside
    // brackets ends up in the port and fails the digit test.
    if (result.host.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), isAsciiDigit)) {
        return std::nullopt;
    }
    result.port = port.empty() ? "80" : std::string(port);
    result.target = std::string(parts.path.empty() ? "/" : parts.path) + std::string(parts.query);
    return result;
}

// parseProbeUrl ends an unbracketed host at its first colon, so a colon in its host means an IPv6
// literal that needs its brackets back.
std::string hostField(const ProbeUrl& url) {
    std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    if (url.port != "80") host += ":" + url.port;
    return host;
}

std::optional<std::string> resolveLocation(std::string_view base, std::string_view location) {
    location = withoutFragment(location);
    base = withoutFragment(base);
    const std::string scheme = schemeOf(location);
    if (!scheme.empty()) {
        if (scheme != "http") return std::nullopt;
        return "http" + std::string(location.substr(4));
    }
    // This must come before the test for a leading "/", which would take the host for part of a
    // path.
    if (location.starts_with("//")) return "http:" + std::string(location);
    if (!startsWithIgnoringCase(base, "http://")) return std::nullopt;
    const Parts b = split(base.substr(5));
    const std::string origin = "http://" + std::string(b.authority);
    if (location.empty()) return origin + std::string(b.path) + std::string(b.query);
    if (location.starts_with('?')) return origin + std::string(b.path) + std::string(location);
    // The query is set aside before dot segments are removed, so that dots and slashes inside it
    // stay as they are.
    const auto question = std::min(location.find('?'), location.size());
    const auto path = location.substr(0, question);
    const auto query = location.substr(question);
    if (path.starts_with('/')) return origin + removeDotSegments(path) + std::string(query);
    const auto directory =
        b.path.substr(0, b.path.rfind('/') == std::string_view::npos ? 0 : b.path.rfind('/') + 1);
    const std::string merged = (b.path.empty() ? "/" : std::string(directory)) + std::string(path);
    return origin + removeDotSegments(merged) + std::string(query);
}

}  // namespace velandrix
