// Content replies served from the open file: only the bytes of the reply are
// read, so memory per reply does not grow with the file. The exception is a file
// whose status says it is empty: it is read whole, up to a bound, to learn its length.
#include "http/content_reply.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "http/byte_ranges.hpp"
#include "http/date.hpp"
#include "http/message.hpp"
#include "http/preconditions.hpp"
#include "media/media_types.hpp"
#include "media/sniffer.hpp"
#include "sys/path.hpp"

namespace velandrix::http {

using boost::beast::http::field;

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

// Reads a file to its end to learn its length; nothing when it is longer than
// the bound or cannot be read, since no true length can be announced then.
std::optional<std::string> readWhole(int fd) {
    std::string bytes;
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (bytes.size() > maxUnannouncedLength) return std::nullopt;
    }
}

// Where the reply's bytes come from: the open file, or what was read from it to learn its length.
struct Source {
    int file;
    std::optional<std::string> bytes;
};

std::string sniffContent(const Source& content) {
    if (content.bytes)
        return std::string(media::sniffMediaType(content.bytes->substr(0, media::sniffLength)));
    std::string prefix(media::sniffLength, '\0');
    const ssize_t got = ::pread(content.file, prefix.data(), prefix.size(), 0);
    prefix.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return std::string(media::sniffMediaType(prefix));
}

void setMediaType(Reply& reply, std::string_view name, const Source& content) {
    if (reply.fields.count(field::content_type) > 0) return;
    const std::string_view byExtension = media::mediaTypeByExtension(path::extension(name));
    reply.set(field::content_type,
              byExtension.empty() ? sniffContent(content) : std::string(byExtension));
}

// A range of the content as a body piece: from the file, or from the bytes read.
std::variant<std::string, FileSpan> piece(const Source& content, const ByteRange& range) {
    if (content.bytes) return content.bytes->substr(range.start, range.length);
    return FileSpan{range.start, range.length};
}

void notModified(Reply& reply) {
    reply.fields.erase(field::content_type);
    reply.fields.erase(field::content_length);
    reply.fields.erase(field::content_encoding);
    reply.status = 304;
}

void rangeNotSatisfiable(Reply& reply, std::string_view message) {
    for (const field name :
         {field::cache_control, field::content_encoding, field::etag, field::last_modified}) {
        reply.fields.erase(name);
    }
    errorReply(reply, message, 416);
}

std::string contentRange(const ByteRange& range, std::uint64_t size) {
    return "bytes " + std::to_string(range.start) + "-" +
           std::to_string(range.start + range.length - 1) + "/" + std::to_string(size);
}

// The multipart/byteranges body of RFC 9110 section 14.6, parts in request order.
void multipartBody(Reply& reply, const std::vector<ByteRange>& ranges, const Source& content,
                   std::uint64_t size) {
    const std::string boundary = freshBoundary();
    const std::string partType(reply.fields[field::content_type]);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        reply.body.pieces.emplace_back((i == 0 ? "--" : "\r\n--") + boundary +
                                       "\r\nContent-Range: " + contentRange(ranges[i], size) +
                                       "\r\nContent-Type: " + partType + "\r\n\r\n");
        reply.body.pieces.push_back(piece(content, ranges[i]));
    }
    reply.body.pieces.emplace_back("\r\n--" + boundary + "--\r\n");
    reply.set(field::content_type, "multipart/byteranges; boundary=" + boundary);
}

}  // namespace

void serveBytes(const Request& request, Reply& reply, std::string_view name,
                const timespec& modified, FileContent content) {
    Source source{content.file.get(), std::nullopt};
    if (content.size == 0) {
        source.bytes = readWhole(source.file);
        if (!source.bytes) {
            reply.closeConnection = true;
            return;
        }
        content.size = source.bytes->size();
    }
    // The zero time and the Unix epoch both mean the time is unknown, and so does
    // a time that no HTTP date can name.
    const std::optional<Seconds> lastModified =
        modified.tv_sec != 0 && modified.tv_sec >= firstDatable && modified.tv_sec <= lastDatable
            ? std::optional<Seconds>(modified.tv_sec)
            : std::nullopt;
    if (lastModified) reply.set(field::last_modified, httpDateOf(*lastModified));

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

    std::string_view rangeHeader = request.header[field::range];
    if (!rangeHeader.empty() && !ifRangeHolds(request, lastModified, now)) rangeHeader = {};

    setMediaType(reply, name, source);

    const RangeDecision decision = decideRanges(rangeHeader, content.size);
    if (decision.outcome == RangeDecision::Outcome::invalid) {
        return rangeNotSatisfiable(reply, "invalid range");
    }
    if (decision.outcome == RangeDecision::Outcome::noOverlap) {
        reply.set(field::content_range, "bytes */" + std::to_string(content.size));
        return rangeNotSatisfiable(reply, "invalid range: failed to overlap");
    }

    reply.set(field::accept_ranges, "bytes");
    reply.body.pieces.clear();
    if (decision.outcome == RangeDecision::Outcome::whole) {
        reply.status = 200;
        reply.body.pieces.push_back(piece(source, {0, content.size}));
    } else if (decision.ranges.size() == 1) {
        reply.status = 206;
        reply.set(field::content_range, contentRange(decision.ranges[0], content.size));
        reply.body.pieces.push_back(piece(source, decision.ranges[0]));
    } else {
        reply.status = 206;
        multipartBody(reply, decision.ranges, source, content.size);
    }
    if (!source.bytes) reply.body.file = std::move(content.file);
}

}  // namespace velandrix::http
