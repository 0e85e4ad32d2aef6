// Reply header fields: a short vector, since a reply carries a handful of them.
#include "http/headers.hpp"

#include <algorithm>

#include "sys/ascii.hpp"

namespace velandrix::http {

namespace {

// Keeps header names and values as views into one text buffer. Setting a field looks it up by
// name, ignoring case, copies the new text to the buffer's end and points the field there;
// replaced or erased text stays behind unused. When the buffer grows, the stored views are shifted
// to the new one. A view that a caller got earlier is not shifted, so it must not be relied on
// after a later set.
constexpr std::size_t firstTextCapacity = 512;
constexpr std::size_t firstFieldCapacity = 12;

bool within(std::string_view text, const std::string& buffer) {
    return text.data() >= buffer.data() && text.data() < buffer.data() + buffer.size();
}

std::string_view rebased(std::string_view text, const std::string& from, const std::string& to) {
    return {to.data() + (text.data() - from.data()), text.size()};
}

}  // namespace

// Copies the name and the value into the buffer. When the buffer must grow,
// every view of it moves along, the name and value included if they came from there.
std::pair<std::string_view, std::string_view> Headers::keep(std::string_view name,
                                                            std::string_view value) {
    const std::size_t needed = text_.size() + name.size() + value.size();
    // The second test makes the first call allocate at least 512 bytes even for short text. With a
    // capacity of 512 and 530 bytes needed, doubling gives 1024.
    if (needed > text_.capacity() || text_.capacity() < firstTextCapacity) {
        std::string grown;
        grown.reserve(std::max({2 * text_.capacity(), needed, firstTextCapacity}));
        grown.append(text_);
        for (auto* text : {&name, &value}) {
            if (within(*text, text_)) *text = rebased(*text, text_, grown);
        }
        for (auto& [fieldName, fieldValue] : fields_) {
            fieldName = rebased(fieldName, text_, grown);
            fieldValue = rebased(fieldValue, text_, grown);
        }
        // The old buffer is replaced last, since the offsets above are measured from it.
        text_ = std::move(grown);
    }
    const std::size_t at = text_.size();
    text_.append(name);
    text_.append(value);
    return {{text_.data() + at, name.size()}, {text_.data() + at + name.size(), value.size()}};
}

void Headers::set(std::string_view name, std::string_view value) {
    auto first = std::find_if(fields_.begin(), fields_.end(),
                              [name](const auto& f) { return equalsIgnoringCase(f.first, name); });
    if (first == fields_.end()) {
        if (fields_.empty()) fields_.reserve(firstFieldCapacity);
        fields_.push_back(keep(name, value));
        return;
    }
    fields_.erase(
        std::remove_if(std::next(first), fields_.end(),
                       [name](const auto& f) { return equalsIgnoringCase(f.first, name); }),
        fields_.end());
    const auto index = first - fields_.begin();
    // The field keeps its place and the spelling its name already had; only the value is stored
    // anew.
    const auto kept = keep({}, value);
    fields_[static_cast<std::size_t>(index)].second = kept.second;
}

void Headers::erase(std::string_view name) {
    std::erase_if(fields_, [name](const auto& f) { return equalsIgnoringCase(f.first, name); });
}

// An empty result can also mean a field whose value is empty; has() tells the two apart.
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
