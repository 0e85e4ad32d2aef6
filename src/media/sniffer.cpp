// Signature rules of the WHATWG MIME Sniffing Standard for a resource of no
// stated type, tried in order; the first match wins.
#include "media/sniffer.hpp"

#include <array>
#include <cstdint>

namespace velandrix::media {

namespace {

bool isWhiteSpace(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\x0C' || c == '\r' || c == ' ';
}

std::size_t firstNonWhiteSpace(std::string_view data) {
    std::size_t i = 0;
    while (i < data.size() && isWhiteSpace(static_cast<unsigned char>(data[i]))) ++i;
    return i;
}

// A pattern with a mask: a byte matches when (data & mask) == pattern.
// An empty mask means every byte must match exactly.
struct Signature {
    std::string_view pattern;
    std::string_view mask;
    std::string_view mediaType;
};

bool matches(std::string_view data, const Signature& s) {
    if (data.size() < s.pattern.size()) return false;
    for (std::size_t i = 0; i < s.pattern.size(); ++i) {
        const auto mask = s.mask.empty() ? 0xFF : static_cast<unsigned char>(s.mask[i]);
        if ((static_cast<unsigned char>(data[i]) & mask) !=
            static_cast<unsigned char>(s.pattern[i])) {
            return false;
        }
    }
    return true;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An HTML tag: case-insensitive letters, then a space or ">".
bool matchesHtmlTag(std::string_view data, std::string_view tag) {
    if (data.size() < tag.size() + 1) return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        char c = data[i];
        if (isAsciiLetter(tag[i])) c = static_cast<char>(c & 0xDF);
        if (c != tag[i]) return false;
    }
    return data[tag.size()] == ' ' || data[tag.size()] == '>';
}

constexpr std::array<std::string_view, 17> htmlTags = {"<!DOCTYPE HTML",
                                                       "<HTML",
                                                       "<HEAD",
                                                       "<SCRIPT",
                                                       "<IFRAME",
                                                       "<H1",
                                                       "<DIV",
                                                       "<FONT",
                                                       "<TABLE",
                                                       "<A",
                                                       "<STYLE",
                                                       "<TITLE",
                                                       "<B",
                                                       "<BODY",
                                                       "<BR",
                                                       "<P",
                                                       "<!--"};

using namespace std::string_view_literals;

constexpr Signature leadingSignatures[] = {
    {"%PDF-"sv, {}, "application/pdf"},
    {"%!PS-Adobe-"sv, {}, "application/postscript"},
    {"\xFE\xFF\x00\x00"sv, "\xFF\xFF\x00\x00"sv, "text/plain; charset=utf-16be"},
    {"\xFF\xFE\x00\x00"sv, "\xFF\xFF\x00\x00"sv, "text/plain; charset=utf-16le"},
    {"\xEF\xBB\xBF\x00"sv, "\xFF\xFF\xFF\x00"sv, "text/plain; charset=utf-8"},
    {"\x00\x00\x01\x00"sv, {}, "image/x-icon"},
    {"\x00\x00\x02\x00"sv, {}, "image/x-icon"},
    {"BM"sv, {}, "image/bmp"},
    {"GIF87a"sv, {}, "image/gif"},
    {"GIF89a"sv, {}, "image/gif"},
    {"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     "image/webp"},
    {"\x89PNG\x0D\x0A\x1A\x0A"sv, {}, "image/png"},
    {"\xFF\xD8\xFF"sv, {}, "image/jpeg"},
    {"FORM\x00\x00\x00\x00\x41IFF"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "audio/aiff"},
    {"ID3"sv, {}, "audio/mpeg"},
    {"OggS\x00"sv, {}, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, {}, "audio/midi"},
    {"RIFF\x00\x00\x00\x00\x41VI "sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "video/avi"},
    {"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "audio/wave"},
};

constexpr Signature fontAndArchiveSignatures[] = {
    {"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00LP"sv,
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF"sv,
     "application/vnd.ms-fontobject"},
    {"\x00\x01\x00\x00"sv, {}, "font/ttf"},
    {"OTTO"sv, {}, "font/otf"},
    {"ttcf"sv, {}, "font/collection"},
    {"wOFF"sv, {}, "font/woff"},
    {"wOF2"sv, {}, "font/woff2"},
    {"\x1F\x8B\x08"sv, {}, "application/x-gzip"},
    {"PK\x03\x04"sv, {}, "application/zip"},
    {"Rar!\x1A\x07\x00"sv, {}, "application/x-rar-compressed"},
    {"Rar!\x1A\x07\x01\x00"sv, {}, "application/x-rar-compressed"},
    {"\x00\x61sm"sv, {}, "application/wasm"},
};

std::uint32_t bigEndian32(std::string_view d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[3]));
}

// An ISO base media file whose "ftyp" box names the brand mp4 among its brands.
bool isMp4(std::string_view data) {
    if (data.size() < 12) return false;
    const std::uint32_t boxSize = bigEndian32(data);
    if (data.size() < boxSize || boxSize % 4 != 0 || data.substr(4, 4) != "ftyp") return false;
    for (std::size_t at = 8; at + 4 <= boxSize; at += 4) {
        if (at == 12) continue;  // the minor version, not a brand
        if (data.substr(at, 3) == "mp4") return true;
    }
    return false;
}

// The length of an EBML variable-size integer, from the leading zero bits of its first byte.
std::size_t vintLength(std::string_view data, std::size_t at) {
    unsigned mask = 0x80;
    std::size_t length = 1;
    while (length < 8 && length < data.size() &&
           (static_cast<unsigned char>(data[at]) & mask) == 0) {
        mask >>= 1;
        ++length;
    }
    return length;
}

// An EBML document whose DocType element (0x42 0x82) says "webm", within the first 38 bytes.
bool isWebm(std::string_view data) {
    if (data.size() < 4 || data.substr(0, 4) != "\x1A\x45\xDF\xA3"sv) return false;
    for (std::size_t at = 4; at < data.size() && at < 38; ++at) {
        if (data.substr(at, 2) != "\x42\x82"sv) continue;
        at += 2;
        if (at >= data.size()) return false;
        at += vintLength(data, at);
        if (at + 4 >= data.size()) return false;
        while (at < data.size() && data[at] == '\0') ++at;
        return data.substr(at, 4) == "webm";
    }
    return false;
}

bool isBinaryByte(unsigned char c) {
    return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

}  // namespace

std::string_view sniffMediaType(std::string_view bytes) {
    const std::string_view data = bytes.substr(0, sniffLength);
    const std::string_view text = data.substr(firstNonWhiteSpace(data));
    for (auto tag : htmlTags) {
        if (matchesHtmlTag(text, tag)) return "text/html; charset=utf-8";
    }
    if (text.starts_with("<?xml")) return "text/xml; charset=utf-8";
    for (const auto& signature : leadingSignatures) {
        if (matches(data, signature)) return signature.mediaType;
    }
    if (isMp4(data)) return "video/mp4";
    if (isWebm(data)) return "video/webm";
    for (const auto& signature : fontAndArchiveSignatures) {
        if (matches(data, signature)) return signature.mediaType;
    }
    for (char c : text) {
        if (isBinaryByte(static_cast<unsigned char>(c))) return "application/octet-stream";
    }
    return "text/plain; charset=utf-8";
}

}  // namespace velandrix::media
