// Content replies served from the open file: only the bytes of the reply are read,
// so memory per reply does not grow with the file.
#include "http/content_reply.hpp"

#include <unistd.h>

#include <string>

#include "http/date.hpp"
#include "http/media_types.hpp"
#include "http/sniffer.hpp"
#include "sys/path.hpp"

namespace velandrix::http {

namespace {

// The zero time and the Unix epoch both mean "unknown".
bool isKnownTime(const timespec& t) {
    return t.tv_sec != 0;
}

std::string sniffFile(int fd) {
    std::string prefix(sniffLength, '\0');
    const ssize_t got = ::pread(fd, prefix.data(), prefix.size(), 0);
    prefix.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return std::string(sniffMediaType(prefix));
}

void setMediaType(Reply& reply, std::string_view name, int fd) {
    if (reply.headers.has("Content-Type")) return;
    const std::string_view byExtension = mediaTypeByExtension(path::extension(name));
    reply.headers.set("Content-Type",
                      byExtension.empty() ? sniffFile(fd) : std::string(byExtension));
}

}  // namespace

void serveBytes(const Request& /*request*/, Reply& reply, std::string_view name,
                const timespec& modified, FileContent content) {
    if (isKnownTime(modified)) reply.headers.set("Last-Modified", formatHttpDate(modified.tv_sec));
    setMediaType(reply, name, content.file.get());
    reply.headers.set("Accept-Ranges", "bytes");
    reply.status = 200;
    reply.body.pieces.clear();
    reply.body.pieces.emplace_back(FileSpan{0, content.size});
    reply.body.file = std::move(content.file);
}

}  // namespace velandrix::http
