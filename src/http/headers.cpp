// Reply header fields: a short vector, since a reply carries a handful of them.
#include "http/headers.hpp"

#include <algorithm>

#include "sys/ascii.hpp"

namespace velandrix::http {

void Headers::set(std::string_view name, std::string_view value) {
    auto first = std::find_if(fields_.begin(), fields_.end(),
                              [name](const auto& f) { return equalsIgnoringCase(f.first, name); });
    if (first == fields_.end()) {
        fields_.emplace_back(name, value);
        return;
    }
    first->second = value;
    fields_.erase(
        std::remove_if(std::next(first), fields_.end(),
                       [name](const auto& f) { return equalsIgnoringCase(f.first, name); }),
        fields_.end());
}

void Headers::erase(std::string_view name) {
    std::erase_if(fields_, [name](const auto& f) { return equalsIgnoringCase(f.first, name); });
}

std::string_view Headers::get(std::string_view name) const {
    for (const auto& [fieldName, value] : fields_) {
        if (equalsIgnoringCase(fieldName, name)) return value;
    }
    return {};
}

bool Headers::has(std::string_view name) const {
    return std::any_of(fields_.begin(), fields_.end(),
                       [name](const auto& f) { return equalsIgnoringCase(f.first, name); });
}

}  // namespace velandrix::http
