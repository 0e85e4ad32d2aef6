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

// A clean root and a clean relative path that does not climb, as one clean path:
// joined as they stand, with nothing left to clean.
std::string joinedBelow(std::string_view root, std::string_view relative) {
    std::string joined;
    joined.reserve(root.size() + 1 + relative.size());
    joined.append(root);
    if (root != "/") joined.push_back('/');
    joined.append(relative);
    return joined;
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
    // The root is nearly always clean, and the path below it relative, and then
    // they join as they stand; otherwise the joined path is cleaned.
    const bool rootIsClean = path::isClean(root);
    result.file = rootIsClean && !result.cleaned.starts_with('/')
                      ? joinedBelow(root, result.cleaned)
                      : path::join({root, result.cleaned});
    // Joining a path that does not climb cannot leave the root; the check holds that
    // should either ever change.
    const std::string cleanedRoot = rootIsClean ? std::string() : path::clean(root);
    if (!liesWithin(rootIsClean ? std::string_view(root) : cleanedRoot, result.file)) {
        result.refusal = FilePath::Refusal::forbidden;
        return result;
    }
    // A NUL would cut the name short at the file system: no such file can exist.
    if (result.file.find('\0') != std::string::npos) result.refusal = FilePath::Refusal::notFound;
    return result;
}

}  // namespace velandrix
