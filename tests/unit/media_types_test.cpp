// The built-in media-type table and its case rules.
#include <gtest/gtest.h>

#include "media/lower_case.hpp"
#include "media/media_types.hpp"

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
    // Lowering the fullwidth A changes two bytes of its three-byte sequence; the euro sign and the
    // four-byte character have no case and pass through unchanged.
    EXPECT_EQ(lowerCase(".\xEF\xBC\xA1\xE2\x82\xAC\xF0\x9F\x93\x84"),
              ".\xEF\xBD\x81\xE2\x82\xAC\xF0\x9F\x93\x84");  // fullwidth A, euro sign, page
    // The invalid byte becomes U+FFFD, three bytes in UTF-8, so the result can be longer than the
    // input: here three bytes grow to five.
    EXPECT_EQ(lowerCase(".a\xFF"), ".a\xEF\xBF\xBD");        // invalid byte
    MediaTypeTable table;
    // The entry is stored in lower case and asked for in upper case, so the lookup must lower
    // non-ASCII letters too.
    table.replace(".\xC3\xA9t\xC3\xA9", "application/x-summer");
    EXPECT_EQ(table.lookup(".\xC3\x89T\xC3\x89"), "application/x-summer");
}

}  // namespace
}  // namespace velandrix::media
