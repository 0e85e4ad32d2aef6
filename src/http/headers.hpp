// The header fields of a reply, in the order they were first set.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velandrix::http {

class Headers {
  public:
    // Replaces every field of that name with one field holding `value`.
    void set(std::string_view name, std::string_view value);
    void erase(std::string_view name);
    // The value of the first field of that name; empty when there is none.
    std::string_view get(std::string_view name) const;
    bool has(std::string_view name) const;

    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace velandrix::http
