// Reply fields over their own lines. A reply has a handful of fields, so a scan
// of the index finds a name as fast as any lookup structure would.
#include "http/reply_fields.hpp"

#include <functional>

#include "sys/ascii.hpp"

namespace velandrix::http {

namespace {

constexpr std::string_view separator = ": ";
constexpr std::string_view lineEnd = "\r\n";
// Room for the fields of most replies, taken at once.
constexpr std::size_t typicalLength = 256;

}  // namespace

ReplyFields::Field ReplyFields::at(std::size_t i) const {
    const Entry& entry = index_[i];
    return {nameOf(entry), std::string_view(lines_).substr(
                               entry.at + entry.nameLength + separator.size(), entry.valueLength)};
}

std::size_t ReplyFields::find(std::string_view name) const {
    std::size_t i = 0;
    while (i < index_.size() && !equalsIgnoringCase(nameOf(index_[i]), name)) ++i;
    return i;
}

std::size_t ReplyFields::count(std::string_view name) const {
    return find(name) < size() ? 1 : 0;
}

std::string_view ReplyFields::operator[](std::string_view name) const {
    const std::size_t i = find(name);
    return i < size() ? at(i).value : std::string_view();
}

void ReplyFields::erase(std::string_view name) {
    const std::size_t i = find(name);
    if (i == size()) return;
    const Entry& entry = index_[i];
    replaceText(entry.at, entry.nameLength + separator.size() + entry.valueLength + lineEnd.size(),
                {});
    index_.erase(index_.begin() + static_cast<std::ptrdiff_t>(i));
}

void ReplyFields::replaceText(std::size_t at, std::size_t length, std::string_view with) {
    lines_.replace(at, length, with);
    for (Entry& entry : index_) {
        if (entry.at > at) entry.at = entry.at + with.size() - length;
    }
}

bool ReplyFields::views(std::string_view text) const {
    const std::less<const char*> before;
    return !before(text.data(), lines_.data()) &&
           before(text.data(), lines_.data() + lines_.size());
}

void ReplyFields::set(std::string_view name, std::string_view value) {
    // A name or value that views these lines is copied before anything moves.
    if (views(name) || views(value)) {
        set(std::string(name), std::string(value));
        return;
    }
    const std::size_t i = find(name);
    if (i == size()) {
        if (lines_.empty()) lines_.reserve(typicalLength);
        index_.push_back({lines_.size(), name.size(), value.size()});
        lines_.append(name).append(separator).append(value).append(lineEnd);
        return;
    }
    Entry& entry = index_[i];
    const std::size_t valueLength = entry.valueLength;
    entry.valueLength = value.size();
    replaceText(entry.at + entry.nameLength + separator.size(), valueLength, value);
}

}  // namespace velandrix::http
