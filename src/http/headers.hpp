// The header fields of a reply, in the order they were first set.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velandrix::http {

class Headers {
  public:
    Headers() = default;
    Headers(Headers&&) noexcept = default;
    Headers& operator=(Headers&&) noexcept = default;
    // The fields view the text of their own Headers: a copy would view another's.
    Headers(const Headers&) = delete;
    Headers& operator=(const Headers&) = delete;

    // Replaces every field of that name with one field holding `value`.
    void set(std::string_view name, std::string_view value);
    void erase(std::string_view name);
    // The value of the first field of that name; empty when there is none.
    std::string_view get(std::string_view name) const;
    bool has(std::string_view name) const;

    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

  private:
    std::pair<std::string_view, std::string_view> keep(std::string_view name,
                                                       std::string_view value);

    // Every name and value set is copied into this one buffer, which only grows,
    // so a reply's fields cost a single allocation; the fields view it. It is
    // never small enough to sit inside the string, so moving keeps it in place.
    std::string text_;
    std::vector<std::pair<std::string_view, std::string_view>> fields_;
};

}  // namespace velandrix::http
