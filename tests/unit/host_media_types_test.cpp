// The host's media-type files, read from fixture files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media/host_media_types.hpp"

namespace velandrix::media {
namespace {

// Gives each test a directory of its own, named after the process id and the test, so that
// concurrent runs do not overwrite each other's fixture files. TearDown removes it with everything
// in it.
class HostMediaTypesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("velandrix-mime-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& content) {
        // The stream is a temporary, destroyed at the end of this statement, so the content is
        // flushed and the file closed before the caller gets its path. Binary mode keeps the bytes
        // as given.
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    }
    // Nothing creates this file, so its path stands for one that cannot be opened.
    std::string missing() const { return (dir / "missing").string(); }
    std::filesystem::path dir;
};

// The missing glob file is passed over and globs is read; after that neither the later glob file
// nor the mime.types list adds anything.
TEST_F(HostMediaTypesTest, FirstOpenableGlobFileOnly) {
    // For the repeated *.thing the first line wins, and its type comes out in lower case. Patterns
    // that are not a plain "*.ext", an empty first field and an invalid type each drop their line
    // without ending the reading. The extra ":cs" field does no harm, and the last line counts
    // without a newline.
    const auto globs = write("globs2",
                             "# comment\n"
                             "50:application/x-Thing:*.thing\n"
                             "50:application/x-other:*.thing\n"
                             "50:text/x-script:*.js\n"
                             "50:image/x-star:*.st*\n"
                             "50:image/x-q:*.q?\n"
                             "50:image/x-name:README\n"
                             ":image/x-empty:*.empty\n"
                             "50:not a type:*.bad\n"
                             "50:Text/X-Readme:*.Me:cs\n"
                             "50:application/x-last:*.last");
    const auto later = write("later", "50:application/x-later:*.later\n");
    const auto mimeTypes = write("mime.types", "application/x-mt mt\n");
    const auto table = tableWithHostFiles({{missing(), globs, later}, {mimeTypes}});
    EXPECT_EQ(table.lookup(".thing"), "application/x-thing");
    // The glob file's text/x-script does not displace the built-in type of .js; in the next test a
    // mime.types line does replace it.
    EXPECT_EQ(table.lookup(".js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(table.lookup(".Me"), "text/x-readme; charset=utf-8");
    EXPECT_EQ(table.lookup(".last"), "application/x-last");
    // The last two extensions come from the files that must stay unread, the others from dropped
    // lines.
    for (std::string_view ext : {".st*", ".q?", ".empty", ".bad", ".later", ".mt"}) {
        EXPECT_EQ(table.lookup(ext), "") << ext;
    }
}

// Unlike glob files, the mime.types files are read one after another, past a missing one, and a
// later file overrides an earlier one: "two" ends as application/x-second.
TEST_F(HostMediaTypesTest, MimeTypesFilesReplaceInOrderWhenNoGlobFileOpens) {
    const auto first = write("first",
                             "application/x-first  one two # three\n"
                             "text/x-js js\n");
    // The 70 KiB word is no valid type, so its line yields nothing for "long". It and the binary
    // line must not stop the reader, which still has to reach "final" on the unterminated last
    // line.
    const auto second = write("second",
                              "# a comment\n"
                              "application/x-second\ttwo\n"
                              "garbage/ bad\n" +
                                  std::string(70 * 1024, 'x') +
                                  " long\n"
                                  "\x01\x02\xFF binary\n"
                                  "application/x-final final");
    const auto table = tableWithHostFiles({{missing()}, {first, missing(), second}});
    EXPECT_EQ(table.lookup(".one"), "application/x-first");
    EXPECT_EQ(table.lookup(".two"), "application/x-second");
    // "three" stands after the # and so belongs to a comment, not to the list of extensions.
    EXPECT_EQ(table.lookup(".three"), "");
    EXPECT_EQ(table.lookup(".js"), "text/x-js; charset=utf-8");
    EXPECT_EQ(table.lookup(".bad"), "");
    EXPECT_EQ(table.lookup(".long"), "");
    EXPECT_EQ(table.lookup(".final"), "application/x-final");
    EXPECT_EQ(table.lookup(".html"), "text/html; charset=utf-8");
}

TEST(NormaliseMediaTypeTest, Cases) {
    // Text types gain charset=utf-8 unless they bring a charset. Parameters come out sorted by
    // name, so b=2; a="q r" turns into a="q r"; b=2. Names are compared without case, which makes
    // c=1; C=2 a duplicate that rejects the whole value. A bare trailing semicolon is dropped, but
    // a parameter without a value is an error.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"text/plain", "text/plain; charset=utf-8"},
        {"Text/HTML; Charset=latin1", "text/html; charset=latin1"},
        {"application/x; b=2; a=\"q r\"", "application/x; a=\"q r\"; b=2"},
        {"image/png;", "image/png"},
        {"image", std::nullopt},
        {"image/", std::nullopt},
        {"/html", std::nullopt},
        {"@text/html", std::nullopt},
        {"a/b; c", std::nullopt},
        {"a/b; c=1; C=2", std::nullopt},
        {"a/b c", std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normaliseMediaType(in), out) << in;
}

}  // namespace
}  // namespace velandrix::media
