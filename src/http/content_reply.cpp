// Content replies served from the open file: only the bytes of the reply are
// read, so memory per reply does not grow with the file. Small files are read
// whole, up to a bound, which the reply writer would do anyway; that also tells
// their true length when their status misstates it.
#include "http/content_reply.hpp"

#include <algorithm>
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
#include "sys/file_reading.hpp"
#include "sys/path.hpp"
#include "sys/random_bytes.hpp"

namespace velandrix::http {

using boost::beast::http::field;

namespace {

// 30 random bytes in lower-case hexadecimal from the system's strong source,
// drawn a few boundaries at a time so that a reply seldom costs a system call;
// no bytes are ever reused.
std::string freshBoundary() {
    constexpr std::size_t boundaryBytes = 30;
    thread_local unsigned char pool[boundaryBytes * 32];
    thread_local std::size_t used = sizeof pool;
    if (used == sizeof pool) {
        fillRandom(pool, sizeof pool);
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

// A regular file's status may misstate its length: files of /proc say they are
// empty, sysfs files a page for a few bytes. Files whose status says no more
// than readIntoMemoryLength are read, up to maxLearnedLength, to learn their
// true length.
constexpr std::size_t maxLearnedLength = 1024 * 1024;

// The file's bytes from its start, up to its end or just past maxLearnedLength.
struct LearnedContent {
    std::string bytes;
    bool whole = false;
    bool failed = false;
};

// Asks for the stated length and one byte more: a file whose status holds is
// read in one call, as a short read of a regular file meets its end.
LearnedContent readToLearnLength(NativeFile file, std::size_t stated) {
    constexpr std::size_t readSize = 16 * 1024;
    LearnedContent content;
    std::size_t ask = stated > 0 ? stated + 1 : readSize;
    for (;;) {
        const std::size_t had = content.bytes.size();
        content.bytes.resize(had + ask);
        const std::int64_t got = readFileNext(file, content.bytes.data() + had, ask);
        content.bytes.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        if (got < 0) {
            content.failed = true;
            return content;
        }
        content.whole = got == 0 || (had == 0 && content.bytes.size() == stated);
        if (content.whole || content.bytes.size() > maxLearnedLength) return content;
        ask = readSize;
    }
}

// Where the reply's bytes come from: the open file, or what was read from it to learn its length.
struct Source {
    NativeFile file;
    std::optional<std::string> bytes;
};

std::string sniffContent(const Source& content) {
    if (content.bytes)
        return std::string(media::sniffMediaType(content.bytes->substr(0, media::sniffLength)));
    std::string prefix(media::sniffLength, '\0');
    const std::int64_t got = readFileAt(content.file, prefix.data(), prefix.size(), 0);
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

// The whole content, as it is read: what was read to learn its length, then the
// rest of the file. No range of it can be named.
void wholeAsRead(Reply& reply, std::string learned, UniqueFile file) {
    reply.status = 200;
    reply.body.pieces.clear();
    reply.body.pieces.emplace_back(std::move(learned));
    reply.body.file = std::move(file);
    reply.body.toEnd = true;
}

// The full reply, one range or several, or the refusal of the ranges.
void serveRanges(Reply& reply, std::string_view rangeHeader, Source& source, std::uint64_t size) {
    const RangeDecision decision = decideRanges(rangeHeader, size);
    if (decision.outcome == RangeDecision::Outcome::invalid) {
        return rangeNotSatisfiable(reply, "invalid range");
    }
    if (decision.outcome == RangeDecision::Outcome::noOverlap) {
        reply.set(field::content_range, "bytes */" + std::to_string(size));
        return rangeNotSatisfiable(reply, "invalid range: failed to overlap");
    }

    reply.set(field::accept_ranges, "bytes");
    reply.body.pieces.clear();
    if (decision.outcome == RangeDecision::Outcome::whole) {
        reply.status = 200;
        if (source.bytes) {
            reply.body.pieces.emplace_back(std::move(*source.bytes));
        } else {
            reply.body.pieces.push_back(FileSpan{0, size});
        }
    } else if (decision.ranges.size() == 1) {
        reply.status = 206;
        reply.set(field::content_range, contentRange(decision.ranges[0], size));
        reply.body.pieces.push_back(piece(source, decision.ranges[0]));
    } else {
        reply.status = 206;
        multipartBody(reply, decision.ranges, source, size);
    }
}

}  // namespace

void serveBytes(const Request& request, Reply& reply, std::string_view name,
                const timespec& modified, FileContent content) {
    Source source{content.file.get(), std::nullopt};
    bool lengthKnown = true;
    if (content.size <= readIntoMemoryLength) {
        LearnedContent learned = readToLearnLength(source.file, content.size);
        if (learned.failed) {
            reply.fields.erase(field::cache_control);
            return errorReply(reply, notFoundText, 404);
        }
        lengthKnown = learned.whole;
        content.size = learned.bytes.size();
        source.bytes = std::move(learned.bytes);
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
    if (!lengthKnown) {
        return wholeAsRead(reply, std::move(*source.bytes), std::move(content.file));
    }
    serveRanges(reply, rangeHeader, source, content.size);
    if (!source.bytes) reply.body.file = std::move(content.file);
}

}  // namespace velandrix::http
