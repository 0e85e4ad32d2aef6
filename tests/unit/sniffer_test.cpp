// Content sniffing: one case per signature family, every HTML tag in any case, and the
// 512-byte window.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "media/sniffer.hpp"

namespace velandrix::media {
namespace {

using namespace std::string_literals;

// Near misses sit beside the matches they resemble: "<p class=x>" is HTML, but "<pre>" stays plain
// text because "<p" must be followed by a space or ">", and "<a" stays plain because its input
// ends before such a byte.
TEST(SnifferTest, Signatures) {
    // Rows with embedded NULs need the s suffix, since building a std::string from a bare literal
    // stops at the first NUL and would drop the rest of the signature. A hex escape also takes in
    // every hex digit after it, so the A of AIFF and AVI is written \x41 and the MP4 literal is
    // split before "ftyp". That row's size field, 0x18, is 24, matching its 4 + 4 + 4 + 4 + 8
    // bytes.
    const std::pair<std::string, std::string_view> cases[] = {
        {"", "text/plain; charset=utf-8"},
        {"Hello, world\n", "text/plain; charset=utf-8"},
        {"  \n<!DOCTYPE html><html>", "text/html; charset=utf-8"},
        {"<HtMl>", "text/html; charset=utf-8"},
        {"<p class=x>", "text/html; charset=utf-8"},
        {"<!-- c -->", "text/html; charset=utf-8"},
        {"<pre>", "text/plain; charset=utf-8"},
        {"<a", "text/plain; charset=utf-8"},
        {"\t<?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
        {"%PDF-1.7", "application/pdf"},
        {"%!PS-Adobe-3.0", "application/postscript"},
        {"\xFE\xFF\x00H"s, "text/plain; charset=utf-16be"},
        {"\xFF\xFEH\x00"s, "text/plain; charset=utf-16le"},
        {"\xEF\xBB\xBFhi", "text/plain; charset=utf-8"},
        {"\xEF\xBB\xBF", "text/plain; charset=utf-8"},
        {"\x00\x00\x01\x00\x01\x00"s, "image/x-icon"},
        {"BM....", "image/bmp"},
        {"GIF89a...", "image/gif"},
        {"RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
        {"\x89PNG\r\n\x1A\n\x00\x00"s, "image/png"},
        {"\xFF\xD8\xFF\xE0", "image/jpeg"},
        {"FORM\x00\x00\x00\x00\x41IFF"s, "audio/aiff"},
        {"ID3\x03", "audio/mpeg"},
        {"OggS\x00\x02"s, "application/ogg"},
        {"MThd\x00\x00\x00\x06\x00"s, "audio/midi"},
        {"RIFF\x00\x00\x00\x00\x41VI LIST"s, "video/avi"},
        {"RIFF\x00\x00\x00\x00WAVEfmt "s, "audio/wave"},
        {"\x00\x00\x00\x18"
         "ftypisom\x00\x00\x00\x00isommp42"s,
         "video/mp4"},
        {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm\x42\x87"s, "video/webm"},
        // A size of two bytes, as a muxer that reserves room for it may write.
        {"\x1A\x45\xDF\xA3\x42\x82\x40\x04webm\x42\x87"s, "video/webm"},
        // A size whose first byte marks no length is read as eight bytes, the longest there is.
        {"\x1A\x45\xDF\xA3\x42\x82\x00\x00\x00\x00\x00\x00\x00\x00webm\x42\x87"s, "video/webm"},
        {std::string(34, '\x01') + "LP", "application/vnd.ms-fontobject"},
        {"\x00\x01\x00\x00\x00"s, "font/ttf"},
        {"OTTO\x00"s, "font/otf"},
        {"ttcf", "font/collection"},
        {"wOFF", "font/woff"},
        {"wOF2", "font/woff2"},
        {"\x1F\x8B\x08\x00"s, "application/x-gzip"},
        {"PK\x03\x04"s, "application/zip"},
        {"Rar!\x1A\x07\x00"s, "application/x-rar-compressed"},
        {"\x00\x61sm\x01\x00"s, "application/wasm"},
        {"abc\x01", "application/octet-stream"},
        {"\x1B[0m escape", "text/plain; charset=utf-8"},
    };
    for (const auto& [bytes, type] : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, and the printed bytes identify the
        // failing row.
        EXPECT_EQ(sniffMediaType(bytes), type) << testing::PrintToString(bytes);
    }
}

// Every tag of the standard's list of HTML patterns, as a page may write it: in
// lower case, in upper case and in mixed case, ended by a space or by ">". A
// letter more after the tag makes another tag, and plain text.
TEST(SnifferTest, EveryHtmlTagInAnyCase) {
    const std::string tags[] = {"<!DOCTYPE HTML",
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
    const auto spelled = [](const std::string& tag, auto change) {
        std::string result;
        for (std::size_t i = 0; i < tag.size(); ++i) {
            result.push_back(static_cast<char>(change(static_cast<unsigned char>(tag[i]), i)));
        }
        return result;
    };
    const std::string_view html = "text/html; charset=utf-8", text = "text/plain; charset=utf-8";
    for (const auto& tag : tags) {
        const std::string forms[] = {
            tag,
            spelled(tag, [](unsigned char c, std::size_t) { return std::tolower(c); }),
            spelled(tag,
                    [](unsigned char c, std::size_t i) { return i % 2 ? std::tolower(c) : c; }),
        };
        for (const auto& form : forms) {
            for (const char* end : {" ", ">", " class=x>"}) {
                EXPECT_EQ(sniffMediaType(form + end), html) << form + end;
            }
            EXPECT_EQ(sniffMediaType(form + "q>"), text) << form + "q>";
        }
    }
}

TEST(SnifferTest, OnlyTheFirst512BytesCount) {
    std::string text(512, 'a');
    // The appended NUL has index 512, one past the window, so the binary byte must not affect the
    // result.
    EXPECT_EQ(sniffMediaType(text + '\x00'), "text/plain; charset=utf-8");
    // With one letter fewer, the NUL lands on index 511, the last byte inspected, and turns the
    // result binary.
    EXPECT_EQ(sniffMediaType(std::string(511, 'a') + '\x00'), "application/octet-stream");
}

}  // namespace
}  // namespace velandrix::media
