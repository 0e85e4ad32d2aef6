// Containment of request paths in the application root.
#include "webservice/file_path.hpp"

#include "sys/path.hpp"

namespace velandrix {

namespace {

bool leavesRoot(std::string_view relative) {
    return relative == ".." || relative.starts_with("../") || relative.starts_with("/");
}

}  // namespace

FilePath filePathFor(const std::string& root, std::string_view decodedPath) {
    FilePath result;
    if (decodedPath.starts_with('/')) decodedPath.remove_prefix(1);
    result.cleaned = path::clean(decodedPath.empty() ? "start.html" : decodedPath);
    if (result.cleaned == "." || result.cleaned == ".." || result.cleaned.starts_with("../")) {
        result.refusal = FilePath::Refusal::forbidden;
        return result;
    }
    result.file = path::join({root, result.cleaned});
    if (auto relative = path::relative(root, result.file);
        !relative.ok() || leavesRoot(relative.value)) {
        result.refusal = FilePath::Refusal::forbidden;
        return result;
    }
    // A NUL would cut the name short at the file system: no such file can exist.
    if (result.file.find('\0') != std::string::npos) result.refusal = FilePath::Refusal::notFound;
    return result;
}

}  // namespace velandrix
