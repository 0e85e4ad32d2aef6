// Request header lookup.
#include "http/request.hpp"

#include <algorithm>

namespace velandrix::http {

bool sameFieldName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&lower](char x, char y) { return lower(x) == lower(y); });
}

std::string_view Request::header(std::string_view name) const {
    for (const auto& [fieldName, value] : fields) {
        if (sameFieldName(fieldName, name)) return value;
    }
    return {};
}

}  // namespace velandrix::http
