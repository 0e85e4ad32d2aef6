// The built-in media-type table and its case rules.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "media/lower_case.hpp"
#include "media/media_types.hpp"

namespace velandrix::media {
namespace {

TEST(MediaTypesTest, BuiltInTable) {
    const MediaTypeTable table;
    const std::pair<std::string_view, std::string_view> cases[] = {
        {".html", "text/html; charset=utf-8"},
        {".HTML", "text/html; charset=utf-8"},
        {".Js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".ico", "image/vnd.microsoft.icon"},
        {".json", "application/json"},
        {".wasm", "application/wasm"},
        {".pjpeg", "image/jpeg"},
        {".xbl", "text/xml; charset=utf-8"},
        {".exe", "application/octet-stream"},
        {"", ""},
        {".", ""},
        {".unknown", ""},
        {"html", ""},
    };
    for (const auto& [extension, type] : cases)
        EXPECT_EQ(table.lookup(extension), type) << extension;
}

// Every extension of the built-in table, with the type that the registries give
// for it: IANA's media-type registry and the RFCs behind it, the WHATWG's
// standards, and the format's own specification where no registry lists one.
// Text types are served as UTF-8, so each carries that charset; where the
// launcher serves other than the registered type, the reason is given.
TEST(MediaTypesTest, EveryBuiltInTypeIsTheRegisteredOne) {
    const std::pair<std::string_view, std::string_view> registered[] = {
        {".ai", "application/postscript"},  // RFC 2046; Illustrator files are PostScript
        {".eps", "application/postscript"},
        {".ps", "application/postscript"},
        {".apk", "application/vnd.android.package-archive"},
        {".apng", "image/apng"},
        {".avif", "image/avif"},
        // Programs and raw data are only ever downloaded: they are served as bytes,
        // though IANA lists application/vnd.microsoft.portable-executable for ".exe".
        {".bin", "application/octet-stream"},
        {".com", "application/octet-stream"},
        {".exe", "application/octet-stream"},
        {".bmp", "image/bmp"},
        {".css", "text/css"},  // RFC 2318
        {".csv", "text/csv"},  // RFC 4180
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".ehtml", "text/html"},  // HTML with server-side parts, served as it is
        {".htm", "text/html"},
        {".html", "text/html"},
        {".shtml", "text/html"},
        {".eml", "message/rfc822"},
        {".flac", "audio/flac"},
        {".gif", "image/gif"},
        {".gz", "application/gzip"},  // RFC 6713
        {".ico", "image/vnd.microsoft.icon"},
        {".ics", "text/calendar"},  // RFC 5545
        // JFIF is the file format of JPEG images; progressive JPEG is still JPEG.
        {".jfif", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".pjp", "image/jpeg"},
        {".pjpeg", "image/jpeg"},
        {".js", "text/javascript"},  // RFC 9239, which made it the one type of scripts
        {".mjs", "text/javascript"},
        {".json", "application/json"},  // RFC 8259: no charset parameter
        {".m4a", "audio/mp4"},          // RFC 4337
        {".mp3", "audio/mpeg"},         // RFC 3003
        {".mp4", "video/mp4"},
        {".oga", "audio/ogg"},  // RFC 5334
        {".ogg", "audio/ogg"},
        {".opus", "audio/ogg"},  // RFC 7845: Opus in an Ogg file
        {".ogv", "video/ogg"},
        {".pdf", "application/pdf"},  // RFC 8118
        {".png", "image/png"},
        {".ppt", "application/vnd.ms-powerpoint"},
        {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {".rdf", "application/rdf+xml"},  // RFC 3870
        {".rtf", "application/rtf"},
        {".svg", "image/svg+xml"},
        {".text", "text/plain"},
        {".txt", "text/plain"},
        {".tif", "image/tiff"},  // RFC 3302
        {".tiff", "image/tiff"},
        {".vtt", "text/vtt"},
        {".wasm", "application/wasm"},
        // Browsers know WAVE files as audio/wav, not by the registry's audio/vnd.wave.
        {".wav", "audio/wav"},
        {".weba", "audio/webm"},  // the WebM project's types
        {".webm", "video/webm"},
        {".webp", "image/webp"},  // RFC 9649
        // RFC 7303 registers text/xml beside application/xml; XSLT style sheets and
        // XBL bindings are read by the browser as XML documents.
        {".xbl", "text/xml"},
        {".xml", "text/xml"},
        {".xsl", "text/xml"},
        {".xbm", "image/x-xbitmap"},  // never registered: the X bitmap's type as browsers know it
        {".xht", "application/xhtml+xml"},  // RFC 3236
        {".xhtml", "application/xhtml+xml"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".zip", "application/zip"},
    };
    const MediaTypeTable table;
    for (const auto& [extension, type] : registered) {
        const std::string served =
            std::string(type) + (type.starts_with("text/") ? "; charset=utf-8" : "");
        EXPECT_EQ(table.lookup(extension), served) << extension;
        std::string upper(extension);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(table.lookup(upper), served) << upper;
    }
}

TEST(MediaTypesTest, ExactCaseWinsOverLowerCase) {
    MediaTypeTable table;
    table.replace(".Foo", "application/x-upper");
    table.replace(".foo", "application/x-lower");
    EXPECT_EQ(table.lookup(".Foo"), "application/x-upper");
    EXPECT_EQ(table.lookup(".FOO"), "application/x-lower");
}

TEST(MediaTypesTest, LowerCaseBeyondAscii) {
    EXPECT_EQ(lowerCase(".TXT"), ".txt");
    EXPECT_EQ(lowerCase(".AZ\xC3\x89"), ".az\xC3\xA9");                // AZÉ
    EXPECT_EQ(lowerCase(".\xC3\x89T\xC3\x89"), ".\xC3\xA9t\xC3\xA9");  // ÉTÉ
    EXPECT_EQ(lowerCase(".\xD0\x94\xCE\xA3"), ".\xD0\xB4\xCF\x83");    // ДΣ
    EXPECT_EQ(lowerCase(".\xEF\xBC\xA1\xE2\x82\xAC\xF0\x9F\x93\x84"),
              ".\xEF\xBD\x81\xE2\x82\xAC\xF0\x9F\x93\x84");  // fullwidth A, euro sign, page
    EXPECT_EQ(lowerCase(".a\xFF"), ".a\xEF\xBF\xBD");        // invalid byte
    MediaTypeTable table;
    table.replace(".\xC3\xA9t\xC3\xA9", "application/x-summer");
    EXPECT_EQ(table.lookup(".\xC3\x89T\xC3\x89"), "application/x-summer");
}

}  // namespace
}  // namespace velandrix::media
