// Media types by file-name extension: a built-in table, amended once from the host's files.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace velandrix::media {

class MediaTypeTable {
  public:
    // The built-in table alone.
    MediaTypeTable();

    // Adds a type unless the extension is already present in exactly this case.
    void addIfAbsent(std::string extension, std::string mediaType);
    // Adds a type, replacing whatever the extension had.
    void replace(std::string extension, std::string mediaType);

    // The extension ("." included) in its own case, else in lower case; empty when unknown.
    std::string_view lookup(std::string_view extension) const;

  private:
    std::unordered_map<std::string, std::string> byExtension_;
};

// The process-wide table, built at the first call from the built-in table and the host files.
std::string_view mediaTypeByExtension(std::string_view extension);

}  // namespace velandrix::media
