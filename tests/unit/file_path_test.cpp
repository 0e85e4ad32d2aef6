// From a decoded request path to a file below the root, for roots of every form.
#include "webservice/file_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velandrix {
namespace {

using Refusal = FilePath::Refusal;

// Each row gives filePathFor a root and an already decoded path. The refusal is compared in every
// row, the resulting file just where one is expected.
TEST(FilePathTest, FilesLieBelowTheRootOrAreRefused) {
    using namespace std::string_literals;
    struct Case {
        std::string root;
        std::string path;
        Refusal refusal;
        std::string file;
    };
    // "/a/../../app/x" is refused although joined to /srv/app it would end at /srv/app/x: climbing
    // above the root decides, not where the path ends up. The s suffix keeps the NUL in "/a\0b";
    // converted from a plain literal, the string would stop at "/a" and the row would test another
    // path.
    const Case cases[] = {
        {"/srv/app", "/", Refusal::none, "/srv/app/start.html"},
        {"/srv/app", "/a/./b.css", Refusal::none, "/srv/app/a/b.css"},
        {"/srv/app", "/a/../b", Refusal::none, "/srv/app/b"},
        {"/srv/app", "//etc/passwd", Refusal::none, "/srv/app/etc/passwd"},
        {"/srv/app", "/..", Refusal::forbidden, ""},
        {"/srv/app", "/.", Refusal::forbidden, ""},
        {"/srv/app", "/a/../../app/x", Refusal::forbidden, ""},
        {"/srv/app", "/a\0b"s, Refusal::notFound, "/srv/app/a\0b"s},
        {"/srv//app/", "/a", Refusal::none, "/srv/app/a"},
        {"/", "/etc/passwd", Refusal::none, "/etc/passwd"},
        {".", "/a", Refusal::none, "a"},
        {"./", "//a", Refusal::none, "a"},
        {"site", "/a", Refusal::none, "site/a"},
        {"..", "/a", Refusal::none, "../a"},
        // An empty root is the working directory, which an absolute path leaves.
        {"", "//etc/passwd", Refusal::forbidden, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root + " " + c.path);
        const FilePath chosen = filePathFor(c.root, c.path);
        EXPECT_EQ(chosen.refusal, c.refusal);
        // The empty file in a forbidden row asserts nothing, whereas a notFound row still has its
        // file compared.
        if (c.refusal != Refusal::forbidden) {
            EXPECT_EQ(chosen.file, c.file);
        }
    }
}

}  // namespace
}  // namespace velandrix
