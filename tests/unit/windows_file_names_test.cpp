// The request paths that Windows would read as another file, a stream or a
// device, and their near misses that name plain files.
#include "webservice/windows_file_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velandrix {
namespace {

using namespace std::string_literals;

TEST(WindowsFileNamesTest, NamesWindowsReadsAsSomethingElseAreRefused) {
    const std::string refused[] = {
        "/a\\b.css", "/..\\..\\secret", "/C:/Windows/win.ini", "/c:", "/start.html::$DATA",
        "/a:hidden", "/a\tb", "/a\nb", "/a\x1f", "/a\0b"s, "/start.html.", "/start.html ",
        "/sub./start.html", "/sub /start.html", "/...", "/. ", "/.. /x",
        // Reserved devices, in any case, with an extension or trailing spaces.
        "/con", "/CON", "/prn", "/aux.html", "/nul.txt", "/Nul.tar.gz", "/nul   ", "/nul .txt",
        "/sub/nul", "/com0", "/COM9", "/lpt1.js", "/LpT5", "/com\xC2\xB9", "/LPT\xC2\xB2.txt",
        "/com\xC2\xB3", "/conin$", "/CONOUT$.log", "/nul/start.html"};
    for (const auto& path : refused) EXPECT_TRUE(refusedOnWindows(path)) << path;
}

TEST(WindowsFileNamesTest, PlainNamesAndThePathsOwnDotsPass) {
    const std::string served[] = {"/",
                                  "",
                                  "/start.html",
                                  "/a/./b.css",
                                  "/a/../b",
                                  "//a//b",
                                  "/.well-known/x",
                                  "/.hidden",
                                  "/a b/c d.html",
                                  "/Jürgen 田中/x",
                                  "/console",
                                  "/nullable.js",
                                  "/auxiliary",
                                  "/com",
                                  "/com10",
                                  "/lpt",
                                  "/comx",
                                  "/com\xC2\xB9x",
                                  "/com\xC2\xB4",
                                  "/conin",
                                  "/con$",
                                  "/x.con",
                                  "/a\x7f",
                                  "/a;b"};
    for (const auto& path : served) EXPECT_FALSE(refusedOnWindows(path)) << path;
}

}  // namespace
}  // namespace velandrix
