// The static file handler. Each request takes the file's status and opens it
// anew, so a file changed on disk is served changed at the next request.
#include "webservice/file_handler.hpp"

#include <utility>

#include "http/content_reply.hpp"
#include "http/message.hpp"
#include "media/media_types.hpp"
#include "sys/file_status.hpp"
#include "sys/path.hpp"
#include "sys/served_file.hpp"
#include "webservice/file_path.hpp"
#include "webservice/platform_file_names.hpp"

namespace velandrix {

namespace {

bool isDirectory(const OpenedFile& opened, const std::string& filePath) {
    if (opened.file.valid()) return opened.kind == OpenedFile::Kind::directory;
    // A directory that may be searched but not read still serves its index.html.
    auto status = fileStatus(filePath);
    return status.ok() && status.value.isDirectory;
}

}  // namespace

void serveFile(const std::string& root, const http::Request& request, http::Reply& reply) {
    if (!request.isGetOrHead()) {
        return http::errorReply(reply, "Method not allowed", 405);
    }
    FilePath chosen = filePathFor(root, request.target.path);
    // A name the file system would read as another file or a device is refused as
    // a path outside the root is: it may name something the root does not hold.
    if (chosen.refusal == FilePath::Refusal::forbidden ||
        platformRefusesName(request.target.path)) {
        return http::errorReply(reply, "Forbidden", 403);
    }
    if (chosen.refusal == FilePath::Refusal::notFound) {
        return http::errorReply(reply, http::notFoundText, 404);
    }
    std::string filePath = std::move(chosen.file);
    std::string logicalPath = std::move(chosen.cleaned);
    OpenedFile opened = openForServing(filePath);
    if (isDirectory(opened, filePath)) {
        filePath = path::join({filePath, "index.html"});
        logicalPath = path::join({logicalPath, "index.html"});
        opened = openForServing(filePath);
    }
    if (opened.outOfDescriptors) return http::errorReply(reply, "Service unavailable", 503);
    // Only regular files are served: a device or a pipe has no length to announce.
    if (!opened.file.valid() || opened.kind != OpenedFile::Kind::regular) {
        return http::errorReply(reply, http::notFoundText, 404);
    }

    reply.set(boost::beast::http::field::cache_control, "no-store");
    if (auto type = media::mediaTypeByExtension(path::extension(logicalPath)); !type.empty()) {
        reply.set(boost::beast::http::field::content_type, type);
    }
    http::serveBytes(request, reply, path::lastElement(logicalPath), opened.modified,
                     {std::move(opened.file), opened.size});
}

}  // namespace velandrix
