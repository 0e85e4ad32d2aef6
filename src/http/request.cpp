// Request header lookup.
#include "http/request.hpp"

#include "sys/ascii.hpp"

namespace velandrix::http {

// Scans the fields in order, ignoring case: the first of several wins, and a missing field looks
// like an empty one.
std::string_view Request::header(std::string_view name) const {
    for (const auto& [fieldName, value] : fields) {
        if (equalsIgnoringCase(fieldName, name)) return value;
    }
    return {};
}

}  // namespace velandrix::http
