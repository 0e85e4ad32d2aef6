// From a decoded request path to the file below the application root that it names.
#pragma once

#include <string>
#include <string_view>

namespace velandrix {

struct FilePath {
    enum class Refusal { none, forbidden, notFound };
    Refusal refusal = Refusal::none;
    // The request path without its leading "/", cleaned; "start.html" for "/".
    std::string cleaned;
    // The root joined with the cleaned path: the root or below it, never holding a NUL.
    std::string file;
};

// Purely textual: links below the root are followed later, wherever they point.
FilePath filePathFor(const std::string& root, std::string_view decodedPath);

}  // namespace velandrix
