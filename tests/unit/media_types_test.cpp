// The built-in media-type table and its case rules.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "media/lower_case.hpp"
#include "media/media_types.hpp"
#include "sys/utf16.hpp"

namespace velandrix::media {
namespace {

// Extensions are looked up with their leading dot, so "html" finds nothing. An unknown extension
// gives an empty string rather than a default type.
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
// standards, and the format's own published description where no registry lists one.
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

// .Foo has an entry of its own and keeps it; .FOO has none, so the lookup falls back to its
// lower-case form .foo. Trying the lower-case form first would hide the .Foo entry.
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
    EXPECT_EQ(lowerCase(".\xF0\x90\x80\x80"),
              ".\xF0\x90\x80\x80");                    // U+10000, the first of four bytes
    EXPECT_EQ(lowerCase(".a\xFF"), ".a\xEF\xBF\xBD");  // invalid byte
    MediaTypeTable table;
    table.replace(".\xC3\xA9t\xC3\xA9", "application/x-summer");
    EXPECT_EQ(table.lookup(".\xC3\x89T\xC3\x89"), "application/x-summer");
}

// The first and last letter of every run of capitals that extensions are lowered
// in, with its small letter from the Unicode character database, and the
// characters inside those runs that have no small form.
TEST(MediaTypesTest, LowerCaseOfEveryAlphabet) {
    const std::pair<char16_t, char16_t> letters[] = {
        {0x00C0, 0x00E0}, {0x00DE, 0x00FE}, {0x00D7, 0x00D7},  // Latin-1; the multiplication sign
        {0x0100, 0x0101}, {0x012E, 0x012F}, {0x0132, 0x0133}, {0x0136, 0x0137},
        {0x0139, 0x013A}, {0x0147, 0x0148}, {0x014A, 0x014B}, {0x0176, 0x0177},
        {0x0178, 0x00FF}, {0x0179, 0x017A}, {0x017D, 0x017E},  // Latin Extended-A
        {0x0386, 0x03AC}, {0x0388, 0x03AD}, {0x0389, 0x03AE}, {0x038A, 0x03AF},
        {0x038C, 0x03CC}, {0x038E, 0x03CD}, {0x038F, 0x03CE}, {0x0391, 0x03B1},
        {0x03A1, 0x03C1}, {0x03A2, 0x03A2}, {0x03A3, 0x03C3}, {0x03A9, 0x03C9},  // Greek
        {0x0400, 0x0450}, {0x040F, 0x045F}, {0x0410, 0x0430}, {0x042F, 0x044F},
        {0x0460, 0x0461}, {0x0480, 0x0481}, {0x048A, 0x048B}, {0x04BE, 0x04BF},
        {0x04D0, 0x04D1}, {0x052E, 0x052F},                                      // Cyrillic
        {0x0531, 0x0561}, {0x0556, 0x0586},                                      // Armenian
        {0x1E00, 0x1E01}, {0x1E94, 0x1E95}, {0x1EA0, 0x1EA1}, {0x1EFE, 0x1EFF},  // Vietnamese
        {0xFF21, 0xFF41}, {0xFF3A, 0xFF5A},                                      // fullwidth Latin
    };
    for (const auto& [capital, small] : letters) {
        EXPECT_EQ(lowerCase(toUtf8(std::u16string(1, capital))), toUtf8(std::u16string(1, small)))
            << "U+" << std::hex << static_cast<int>(capital);
    }
}

}  // namespace
}  // namespace velandrix::media
