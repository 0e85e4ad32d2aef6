// Preconditions. No reply carries an entity tag, so only "*" ever matches a list of them.
#include "http/preconditions.hpp"

namespace velandrix::http {

namespace {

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

bool isGetOrHead(const Request& request) {
    return request.method == "GET" || request.method == "HEAD";
}

}  // namespace

Precondition evaluatePreconditions(const Request& request, std::optional<Seconds> lastModified,
                                   Seconds now) {
    const auto ifMatch = request.header("If-Match");
    if (!ifMatch.empty()) {
        if (!listHasStar(ifMatch)) return Precondition::failed;
    } else if (lastModified) {
        const auto date = parseHttpDate(request.header("If-Unmodified-Since"), now);
        if (date && *lastModified > *date) return Precondition::failed;
    }
    const auto ifNoneMatch = request.header("If-None-Match");
    if (!ifNoneMatch.empty()) {
        if (!listHasStar(ifNoneMatch)) return Precondition::proceed;
        return isGetOrHead(request) ? Precondition::notModified : Precondition::failed;
    }
    if (lastModified && isGetOrHead(request)) {
        const auto date = parseHttpDate(request.header("If-Modified-Since"), now);
        if (date && *lastModified <= *date) return Precondition::notModified;
    }
    return Precondition::proceed;
}

bool ifRangeHolds(const Request& request, std::optional<Seconds> lastModified, Seconds now) {
    const auto ifRange = request.header("If-Range");
    if (ifRange.empty() || !isGetOrHead(request)) return true;
    const auto date = parseHttpDate(ifRange, now);
    return date && lastModified && *date == *lastModified;
}

}  // namespace velandrix::http
