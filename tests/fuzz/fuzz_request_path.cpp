// Request target -> canonical path -> decoded path -> file path: whatever is
// not refused is the root or below it and holds no NUL.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/request_target.hpp"
#include "sys/path.hpp"
#include "webservice/file_path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string root = "/srv/app/root";
    const auto target =
        velandrix::http::parseRequestTarget({reinterpret_cast<const char*>(data), size});
    if (!target.ok()) return 0;
    // The router answers non-canonical paths with a redirect before any handler.
    if (velandrix::http::canonicalPath(target.value.escapedPath) != target.value.escapedPath)
        return 0;
    const auto chosen = velandrix::filePathFor(root, target.value.path);
    if (chosen.refusal != velandrix::FilePath::Refusal::none) return 0;
    const bool inside = chosen.file == root || chosen.file.starts_with(root + "/");
    if (!inside || chosen.file.find('\0') != std::string::npos ||
        velandrix::path::clean(chosen.file) != chosen.file) {
        std::abort();
    }
    return 0;
}
