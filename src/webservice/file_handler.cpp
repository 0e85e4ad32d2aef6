// The static file handler. Each request takes the file's status and opens it
// anew, so a file changed on disk is served changed at the next request.
#include "webservice/file_handler.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "http/content_reply.hpp"
#include "http/message.hpp"
#include "media/media_types.hpp"
#include "sys/file_status.hpp"
#include "sys/path.hpp"
#include "webservice/file_path.hpp"
#include "webservice/platform_file_names.hpp"

namespace velandrix {

namespace {

struct OpenedFile {
    UniqueFd fd;
    struct stat status {};
    int error = 0;
};

// Opens without blocking, so that a named pipe below the root cannot hold a serving thread.
OpenedFile openForServing(const std::string& filePath) {
    OpenedFile opened;
    opened.fd.reset(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (opened.fd.valid() && ::fstat(opened.fd.get(), &opened.status) != 0) opened.fd.reset();
    if (!opened.fd.valid()) opened.error = errno;
    return opened;
}

// The file may well exist: the server is only out of descriptors for a moment.
bool outOfDescriptors(const OpenedFile& opened) {
    return opened.error == EMFILE || opened.error == ENFILE;
}

bool isDirectory(const OpenedFile& opened, const std::string& filePath) {
    if (opened.fd.valid()) return S_ISDIR(opened.status.st_mode);
    // A directory that may be searched but not read still serves its index.html.
    auto status = fileStatus(filePath);
    return status.ok() && status.value.isDirectory;
}

timespec modificationTime(const struct stat& status) {
#ifdef __APPLE__
    return status.st_mtimespec;
#else
    return status.st_mtim;
#endif
}

}  // namespace

void serveFile(const std::string& root, const http::Request& request, http::Reply& reply) {
    if (!request.isGetOrHead()) {
        return http::errorReply(reply, "Method not allowed", 405);
    }
    const FilePath chosen = filePathFor(root, request.target.path);
    // A name the file system would read as another file or a device is refused as
    // a path outside the root is: it may name something the root does not hold.
    if (chosen.refusal == FilePath::Refusal::forbidden ||
        platformRefusesName(request.target.path)) {
        return http::errorReply(reply, "Forbidden", 403);
    }
    if (chosen.refusal == FilePath::Refusal::notFound) {
        return http::errorReply(reply, http::notFoundText, 404);
    }
    std::string filePath = chosen.file;
    std::string logicalPath = chosen.cleaned;
    OpenedFile opened = openForServing(filePath);
    if (isDirectory(opened, filePath)) {
        filePath = path::join({filePath, "index.html"});
        logicalPath = path::join({chosen.cleaned, "index.html"});
        opened = openForServing(filePath);
    }
    if (outOfDescriptors(opened)) return http::errorReply(reply, "Service unavailable", 503);
    // Only regular files are served: a device or a pipe has no length to announce.
    if (!opened.fd.valid() || !S_ISREG(opened.status.st_mode)) {
        return http::errorReply(reply, http::notFoundText, 404);
    }

    reply.set(boost::beast::http::field::cache_control, "no-store");
    if (auto type = media::mediaTypeByExtension(path::extension(logicalPath)); !type.empty()) {
        reply.set(boost::beast::http::field::content_type, type);
    }
    http::serveBytes(request, reply, path::lastElement(logicalPath),
                     modificationTime(opened.status),
                     {std::move(opened.fd), static_cast<std::uint64_t>(opened.status.st_size)});
}

}  // namespace velandrix
