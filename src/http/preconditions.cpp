// Preconditions. No reply carries an entity tag, so only "*" ever matches a list of them.
#include "http/preconditions.hpp"

namespace velandrix::http {

using boost::beast::http::field;

namespace {

// Decides whether a request's conditions let it proceed. If-Match or, without it,
// If-Unmodified-Since is tested first; then If-None-Match or, without it, If-Modified-Since. A
// list matches only through a bare "*" element, found after trimming spaces and tabs around each
// comma-separated piece, so `"a", *` matches.
bool listHasStar(std::string_view list) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view element = list.substr(0, comma);
        while (!element.empty() && (element.front() == ' ' || element.front() == '\t')) {
            element.remove_prefix(1);
        }
        while (!element.empty() && (element.back() == ' ' || element.back() == '\t')) {
            element.remove_suffix(1);
        }
        if (element == "*") return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

Precondition evaluatePreconditions(const Request& request, std::optional<Seconds> lastModified,
                                   Seconds now) {
    const auto ifMatch = request.header[field::if_match];
    if (!ifMatch.empty()) {
        if (!listHasStar(ifMatch)) return Precondition::failed;
    } else if (lastModified) {
        const auto date = parseHttpDate(request.header[field::if_unmodified_since], now);
        // A missing or unreadable date parses to nothing and so sets no condition.
        if (date && *lastModified > *date) return Precondition::failed;
    }
    const auto ifNoneMatch = request.header[field::if_none_match];
    if (!ifNoneMatch.empty()) {
        // Proceeds at once, so If-Modified-Since is not consulted even if it was sent.
        if (!listHasStar(ifNoneMatch)) return Precondition::proceed;
        return request.isGetOrHead() ? Precondition::notModified : Precondition::failed;
    }
    if (lastModified && request.isGetOrHead()) {
        const auto date = parseHttpDate(request.header[field::if_modified_since], now);
        // Equal times count as not modified.
        if (date && *lastModified <= *date) return Precondition::notModified;
    }
    return Precondition::proceed;
}

bool ifRangeHolds(const Request& request, std::optional<Seconds> lastModified, Seconds now) {
    const auto ifRange = request.header[field::if_range];
    if (ifRange.empty() || !request.isGetOrHead()) return true;
    const auto date = parseHttpDate(ifRange, now);
    // Only the exact same second holds. An entity tag does not parse as a date, so it fails, as
    // does an unknown modification time.
    return date && lastModified && *date == *lastModified;
}

}  // namespace velandrix::http
