// Content replies served from the open file: only the bytes of the reply are
// read, so memory per reply does not grow with the file.
#include "http/content_reply.hpp"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "http/byte_ranges.hpp"
#include "http/date.hpp"
#include "http/error_reply.hpp"
#include "http/media_types.hpp"
#include "http/preconditions.hpp"
#include "http/sniffer.hpp"
#include "sys/path.hpp"

namespace velandrix::http {

namespace {

// 30 random bytes in lower-case hexadecimal from the system's strong source
// (arc4random on macOS and in glibc since 2.36), drawn a few boundaries at a
// time so that a reply seldom costs a system call; no bytes are ever reused.
std::string freshBoundary() {
    constexpr std::size_t boundaryBytes = 30;
    thread_local unsigned char pool[boundaryBytes * 32];
    thread_local std::size_t used = sizeof pool;
    if (used == sizeof pool) {
        ::arc4random_buf(pool, sizeof pool);
        used = 0;
    }
    constexpr char digits[] = "0123456789abcdef";
    std::string boundary;
    boundary.reserve(2 * boundaryBytes);
    for (std::size_t i = used; i < used + boundaryBytes; ++i) {
        boundary.push_back(digits[pool[i] >> 4]);
        boundary.push_back(digits[pool[i] & 0x0F]);
    }
    used += boundaryBytes;
    return boundary;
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

void notModified(Reply& reply) {
    reply.headers.erase("Content-Type");
    reply.headers.erase("Content-Length");
    reply.headers.erase("Content-Encoding");
    reply.status = 304;
}

void rangeNotSatisfiable(Reply& reply, std::string_view message) {
    for (const char* name : {"Cache-Control", "Content-Encoding", "Etag", "Last-Modified"}) {
        reply.headers.erase(name);
    }
    errorReply(reply, message, 416);
}

std::string contentRange(const ByteRange& range, std::uint64_t size) {
    return "bytes " + std::to_string(range.start) + "-" +
           std::to_string(range.start + range.length - 1) + "/" + std::to_string(size);
}

// The multipart/byteranges body of RFC 9110 section 14.6, parts in request order.
void multipartBody(Reply& reply, const std::vector<ByteRange>& ranges, std::uint64_t size) {
    const std::string boundary = freshBoundary();
    const std::string partType(reply.headers.get("Content-Type"));
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        reply.body.pieces.emplace_back((i == 0 ? "--" : "\r\n--") + boundary +
                                       "\r\nContent-Range: " + contentRange(ranges[i], size) +
                                       "\r\nContent-Type: " + partType + "\r\n\r\n");
        reply.body.pieces.emplace_back(FileSpan{ranges[i].start, ranges[i].length});
    }
    reply.body.pieces.emplace_back("\r\n--" + boundary + "--\r\n");
    reply.headers.set("Content-Type", "multipart/byteranges; boundary=" + boundary);
}

}  // namespace

void serveBytes(const Request& request, Reply& reply, std::string_view name,
                const timespec& modified, FileContent content) {
    // The zero time and the Unix epoch both mean the time is unknown.
    const std::optional<Seconds> lastModified =
        modified.tv_sec != 0 ? std::optional<Seconds>(modified.tv_sec) : std::nullopt;
    if (lastModified) reply.headers.set("Last-Modified", httpDateOf(*lastModified));

    const Seconds now = std::time(nullptr);
    switch (evaluatePreconditions(request, lastModified, now)) {
        case Precondition::failed:
            reply.status = 412;
            return;
        case Precondition::notModified:
            return notModified(reply);
        case Precondition::proceed:
            break;
    }

    std::string_view rangeHeader = request.header("Range");
    if (!rangeHeader.empty() && !ifRangeHolds(request, lastModified, now)) rangeHeader = {};

    setMediaType(reply, name, content.file.get());

    const RangeDecision decision = decideRanges(rangeHeader, content.size);
    if (decision.outcome == RangeDecision::Outcome::invalid) {
        return rangeNotSatisfiable(reply, "invalid range");
    }
    if (decision.outcome == RangeDecision::Outcome::noOverlap) {
        reply.headers.set("Content-Range", "bytes */" + std::to_string(content.size));
        return rangeNotSatisfiable(reply, "invalid range: failed to overlap");
    }

    reply.headers.set("Accept-Ranges", "bytes");
    reply.body.pieces.clear();
    if (decision.outcome == RangeDecision::Outcome::whole) {
        reply.status = 200;
        reply.body.pieces.emplace_back(FileSpan{0, content.size});
    } else if (decision.ranges.size() == 1) {
        reply.status = 206;
        reply.headers.set("Content-Range", contentRange(decision.ranges[0], content.size));
        reply.body.pieces.emplace_back(
            FileSpan{decision.ranges[0].start, decision.ranges[0].length});
    } else {
        reply.status = 206;
        multipartBody(reply, decision.ranges, content.size);
    }
    reply.body.file = std::move(content.file);
}

}  // namespace velandrix::http
