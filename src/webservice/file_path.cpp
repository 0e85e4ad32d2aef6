// Containment of request paths in the application root.
#include "webservice/file_path.hpp"

#include "sys/path.hpp"

namespace velandrix {

namespace {

bool climbs(std::string_view relative) {
    return relative == ".." || relative.starts_with("../");
}

// Whether the clean path `file` is the clean path `root` or lies below it.
bool liesWithin(std::string_view root, std::string_view file) {
    if (root == ".") return !file.starts_with('/') && !climbs(file);
    if (root == "/") return file.starts_with('/');
    return file.starts_with(root) && (file.size() == root.size() || file[root.size()] == '/');
}

}  // namespace

FilePath filePathFor(const std::string& root, std::string_view decodedPath) {
    FilePath result;
    if (decodedPath.starts_with('/')) decodedPath.remove_prefix(1);
    result.cleaned = path::clean(decodedPath.empty() ? "start.html" : decodedPath);
    if (result.cleaned == "." || climbs(result.cleaned)) {
        result.refusal = FilePath::Refusal::forbidden;
        return result;
    }
    result.file = path::join({root, result.cleaned});
    // Joining a path that does not climb cannot leave the root; the check holds that
    // should either ever change. The root is nearly always clean, and is cleaned
    // here only when it is not.
    const std::string cleanedRoot = path::isClean(root) ? std::string() : path::clean(root);
    if (!liesWithin(cleanedRoot.empty() ? std::string_view(root) : cleanedRoot, result.file)) {
        result.refusal = FilePath::Refusal::forbidden;
        return result;
    }
    // A NUL would cut the name short at the file system: no such file can exist.
    if (result.file.find('\0') != std::string::npos) result.refusal = FilePath::Refusal::notFound;
    return result;
}

}  // namespace velandrix
