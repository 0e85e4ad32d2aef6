// The conversion between UTF-8 and the UTF-16 of Windows' wide calls.
#include <gtest/gtest.h>

#include "sys/utf16.hpp"

namespace velandrix {
namespace {

TEST(Utf16Test, WellFormedTextGoesThereAndBack) {
    const std::pair<std::string_view, std::u16string_view> cases[] = {
        {"", u""},
        {"C:/Users/Jürgen 田中/Velandrix", u"C:/Users/Jürgen 田中/Velandrix"},
        {"\x7f", u"\x7f"},
        {"\xc2\x80", u"\x80"},
        {"\xef\xbf\xbf", u"\xffff"},
        {"\xf0\x9f\x93\x84", u"\xd83d\xdcc4"},  // 📄, a surrogate pair
        {"\xf4\x8f\xbf\xbf", u"\xdbff\xdfff"},  // U+10FFFF, the last code point
    };
    for (const auto& [utf8, utf16] : cases) {
        EXPECT_EQ(toUtf16(utf8), utf16) << utf8;
        EXPECT_EQ(toUtf8(utf16), utf8) << utf8;
    }
}

TEST(Utf16Test, MalformedUtf8BecomesReplacementCharacters) {
    const std::pair<std::string_view, std::u16string_view> cases[] = {
        {"\x80", u"\xfffd"},                                // a stray continuation byte
        {"a\xc3", u"a\xfffd"},                              // cut at the end
        {"\xc3(", u"\xfffd("},                              // cut by an ASCII byte, which survives
        {"\xc0\xaf", u"\xfffd\xfffd"},                      // an overlong "/"
        {"\xe0\x80\xaf", u"\xfffd\xfffd\xfffd"},            // an overlong "/" in three bytes
        {"\xed\xa0\x80", u"\xfffd\xfffd\xfffd"},            // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\xfffd\xfffd\xfffd\xfffd"},  // past U+10FFFF
        {"\xff", u"\xfffd"},
    };
    for (const auto& [utf8, utf16] : cases) EXPECT_EQ(toUtf16(utf8), utf16) << utf8;
}

// A file's name must come from one byte string alone: "%ff", "%fe" and "%c0"
// must not all open the file named U+FFFD.
TEST(Utf16Test, ExactConversionRefusesWhatIsNotUtf8) {
    const std::string_view refused[] = {
        "\x80",              // a stray continuation byte
        "a\xc3",             // cut at the end
        "\xe2\x82",          // cut inside three bytes
        "\xf0\x9f\x93",      // cut inside four bytes
        "\xc3(",             // cut by an ASCII byte
        "\xc0\xaf",          // an overlong "/"
        "\xc1\xbf",          // an overlong DEL
        "\xe0\x80\xaf",      // an overlong "/" in three bytes
        "\xf0\x8f\xbf\xbf",  // an overlong U+FFFF in four bytes
        "\xed\xa0\x80",      // an encoded high surrogate
        "\xed\xbf\xbf",      // an encoded low surrogate
        "\xf4\x90\x80\x80",  // past U+10FFFF
        "\xf5\x80\x80\x80",  // a lead byte past U+10FFFF
        "\xf8\x88\x80\x80\x80",
        "\xfe",
        "\xff.html",
        "ok/\xc0.html",
    };
    for (const std::string_view utf8 : refused) {
        EXPECT_EQ(toUtf16Exactly(utf8), std::nullopt) << ::testing::PrintToString(utf8);
    }
    const std::string_view accepted[] = {
        "",
        "data.json",
        "C:/Users/Jürgen 田中/Velandrix",
        "\x7f",
        "\xc2\x80",
        "\xed\x9f\xbf",
        "\xee\x80\x80",
        "\xef\xbf\xbd.html",  // U+FFFD written as itself names its own file
        "\xf0\x9f\x93\x84",
        "\xf4\x8f\xbf\xbf",
    };
    for (const std::string_view utf8 : accepted) {
        EXPECT_EQ(toUtf16Exactly(utf8), toUtf16(utf8)) << ::testing::PrintToString(utf8);
    }
}

TEST(Utf16Test, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(toUtf8(u"\xd83d"), "\xef\xbf\xbd");
    EXPECT_EQ(toUtf8(u"\xdcc4x"), "\xef\xbf\xbdx");
    EXPECT_EQ(toUtf8(u"\xd83d\xd83d\xdcc4"), "\xef\xbf\xbd\xf0\x9f\x93\x84");
}

}  // namespace
}  // namespace velandrix
