// Lexical path operations, checked against tables of cases.
#include <gtest/gtest.h>

#include "sys/path.hpp"

namespace velandrix::path {
namespace {

TEST(PathTest, Clean) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "."},
        {".", "."},
        {"/", "/"},
        {"//", "/"},
        {"a/", "a"},
        {"/a/b/", "/a/b"},
        {"a//b", "a/b"},
        {"./a", "a"},
        {"a/./b", "a/b"},
        {"a/..", "."},
        {"a/../..", ".."},
        {"../a", "../a"},
        {"../../a/..", "../.."},
        {"/..", "/"},
        {"/../a", "/a"},
        {"/a/../../b", "/b"},
        {"a/b/../../c", "c"},
        {"..a/b", "..a/b"},
        {"a/.../b", "a/.../b"},
        {"/x/../start.html", "/start.html"},
        {"%2e%2e/x", "%2e%2e/x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(clean(in), out) << "clean(\"" << in << "\")";
}

TEST(PathTest, JoinDirectoryExtensionLastElement) {
    EXPECT_EQ(join({"", "", ""}), "");
    EXPECT_EQ(join({"", "Applications/Chromium.app"}), "Applications/Chromium.app");
    EXPECT_EQ(join({"/", "Applications/Google Chrome.app"}), "/Applications/Google Chrome.app");
    EXPECT_EQ(join({"/home/u/", "Applications/x"}), "/home/u/Applications/x");
    EXPECT_EQ(join({"/w", "site/"}), "/w/site");
    EXPECT_EQ(join({"/r", "a", "", "b"}), "/r/a/b");
    EXPECT_EQ(join({"/r", "../x"}), "/x");

    EXPECT_EQ(directory("/A.app/Contents/MacOS/run"), "/A.app/Contents/MacOS");
    EXPECT_EQ(directory("/run"), "/");
    EXPECT_EQ(directory("/"), "/");
    EXPECT_EQ(directory("run"), ".");
    EXPECT_EQ(directory("x/MacOS/run"), "x/MacOS");
    EXPECT_EQ(directory("a/"), "a");

    EXPECT_EQ(extension("a/b.tar.gz"), ".gz");
    EXPECT_EQ(extension("a.d/b"), "");
    EXPECT_EQ(extension("noext"), "");
    EXPECT_EQ(extension(".hidden"), ".hidden");

    EXPECT_EQ(lastElement(""), ".");
    EXPECT_EQ(lastElement("///"), "/");
    EXPECT_EQ(lastElement("a/b/"), "b");
    EXPECT_EQ(lastElement("docs/index.html"), "index.html");
}

// Windows' absolute paths, with "/" between elements as the launcher keeps them.
TEST(PathTest, WindowsRootsStayWhileTheRestIsCleaned) {
    const struct {
        std::string_view path;
        std::size_t rootLength;
        std::string cleaned;  // empty when the path is not absolute on Windows
    } cases[] = {
        {"C:/Users/J\xc3\xbcrgen/../Velandrix/./bin", 3, "C:/Users/Velandrix/bin"},
        {"c:/", 3, "c:/"},
        {"C:/..", 3, "C:/"},
        {"C:", 0, ""},
        {"C:relative", 0, ""},
        {"1:/x", 0, ""},
        {"//server/share/app//x/..", 15, "//server/share/app"},
        {"//server/share", 14, "//server/share/"},
        {"//server/share/../../x", 15, "//server/share/x"},
        {"//server", 0, ""},
        {"//server/", 0, ""},
        {"///share/x", 0, ""},
        {"//server//x", 0, ""},
        {"/Users/x", 0, ""},
        {"Users/x", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowsRootLength(c.path), c.rootLength) << c.path;
        if (c.rootLength > 0) {
            EXPECT_EQ(cleanBelowWindowsRoot(c.path), c.cleaned) << c.path;
        }
    }
}

}  // namespace
}  // namespace velandrix::path
