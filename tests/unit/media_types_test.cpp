// The built-in media-type table and its case rules.
#include <gtest/gtest.h>

#include "media/lower_case.hpp"
#include "media/media_types.hpp"
#include "sys/utf16.hpp"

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
