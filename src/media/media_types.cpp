// The built-in media-type table and the process-wide lookup.
#include "media/media_types.hpp"

#include <utility>

#include "media/host_media_types.hpp"
#include "media/lower_case.hpp"

namespace velandrix::media {

namespace {

struct BuiltIn {
    std::string_view extension;
    std::string_view mediaType;
};

constexpr BuiltIn builtInTypes[] = {
    {".ai", "application/postscript"},
    {".eps", "application/postscript"},
    {".ps", "application/postscript"},
    {".apk", "application/vnd.android.package-archive"},
    {".apng", "image/apng"},
    {".avif", "image/avif"},
    {".bin", "application/octet-stream"},
    {".com", "application/octet-stream"},
    {".exe", "application/octet-stream"},
    {".bmp", "image/bmp"},
    {".css", "text/css; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".ehtml", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".shtml", "text/html; charset=utf-8"},
    {".eml", "message/rfc822"},
    {".flac", "audio/flac"},
    {".gif", "image/gif"},
    {".gz", "application/gzip"},
    {".ico", "image/vnd.microsoft.icon"},
    {".ics", "text/calendar; charset=utf-8"},
    {".jfif", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".pjp", "image/jpeg"},
    {".pjpeg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".m4a", "audio/mp4"},
    {".mp3", "audio/mpeg"},
    {".mp4", "video/mp4"},
    {".oga", "audio/ogg"},
    {".ogg", "audio/ogg"},
    {".opus", "audio/ogg"},
    {".ogv", "video/ogg"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".rdf", "application/rdf+xml"},
    {".rtf", "application/rtf"},
    {".svg", "image/svg+xml"},
    {".text", "text/plain; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".vtt", "text/vtt; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".wav", "audio/wav"},
    {".weba", "audio/webm"},
    {".webm", "video/webm"},
    {".webp", "image/webp"},
    {".xbl", "text/xml; charset=utf-8"},
    {".xml", "text/xml; charset=utf-8"},
    {".xsl", "text/xml; charset=utf-8"},
    {".xbm", "image/x-xbitmap"},
    {".xht", "application/xhtml+xml"},
    {".xhtml", "application/xhtml+xml"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".zip", "application/zip"},
};

}  // namespace

MediaTypeTable::MediaTypeTable() {
    for (const auto& [extension, mediaType] : builtInTypes) {
        byExtension_.emplace(extension, mediaType);
    }
}

void MediaTypeTable::addIfAbsent(std::string extension, std::string mediaType) {
    byExtension_.try_emplace(std::move(extension), std::move(mediaType));
}

void MediaTypeTable::replace(std::string extension, std::string mediaType) {
    byExtension_.insert_or_assign(std::move(extension), std::move(mediaType));
}

std::string_view MediaTypeTable::lookup(std::string_view extension) const {
    if (extension.empty()) return {};
    if (auto it = byExtension_.find(std::string(extension)); it != byExtension_.end()) {
        return it->second;
    }
    if (auto it = byExtension_.find(lowerCase(extension)); it != byExtension_.end()) {
        return it->second;
    }
    return {};
}

std::string_view mediaTypeByExtension(std::string_view extension) {
    // A function-local static is built exactly once; lookups that arrive meanwhile wait for it.
    static const MediaTypeTable table = tableWithHostFiles(hostMediaTypeFiles());
    return table.lookup(extension);
}

}  // namespace velandrix::media
