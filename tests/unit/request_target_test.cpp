// Request targets: escaped and decoded paths, queries and canonical forms.
#include <gtest/gtest.h>

#include "http/request_target.hpp"

namespace velandrix::http {
namespace {

// A parsed target carries its path twice, escaped and decoded, because the two can differ in
// structure: "/a%2Fb" is one element when escaped and two when decoded.
TEST(RequestTargetTest, EscapedDecodedAndQuery) {
    struct Case {
        std::string_view target, escaped, decoded, query;
    };
    // Existing escapes stay as written, even a needless "%41", while raw quotes and non-ASCII
    // bytes are escaped. The explicit length 16 keeps the NUL and the ".png" behind it in the
    // expected view. The query starts after the first question mark, so later ones belong to it.
    // An absolute target loses scheme and host, which may leave the path empty.
    const Case cases[] = {
        {"/", "/", "/", ""},
        {"/a%2Fb?x=1", "/a%2Fb", "/a/b", "x=1"},
        {"/%2e%2e/x", "/%2e%2e/x", "/../x", ""},
        {"/start.html%00.png", "/start.html%00.png", std::string_view("/start.html\0.png", 16), ""},
        {"/%41", "/%41", "/A", ""},
        {"/\xC3\xA9", "/%C3%A9", "/\xC3\xA9", ""},
        {"/a\"b", "/a%22b", "/a\"b", ""},
        {"/a/./b.css?v=2", "/a/./b.css", "/a/./b.css", "v=2"},
        {"/x?y?z", "/x", "/x", "y?z"},
        {"http://localhost:8765/a?q", "/a", "/a", "q"},
        {"HTTP://host", "", "", ""},
    };
    for (const auto& c : cases) {
        auto t = parseRequestTarget(c.target);
        // Stops the test at a rejected target, since the comparisons below need a parsed value.
        ASSERT_TRUE(t.ok()) << c.target;
        EXPECT_EQ(t.value.escapedPath, c.escaped) << c.target;
        EXPECT_EQ(t.value.path, c.decoded) << c.target;
        EXPECT_EQ(t.value.query, c.query) << c.target;
    }
}

// "/%6g" and "/%g6" put the bad digit in either place of an escape; "/%4" and "/a%" end before the
// escape is complete.
TEST(RequestTargetTest, RejectsMalformedTargets) {
    for (std::string_view target :
         {"", "abc", "/%zz", "/%6g", "/%g6", "/%4", "/a%", "ftp://host/x", "*"}) {
        EXPECT_FALSE(parseRequestTarget(target).ok()) << target;
    }
}

// Unlike path::clean, a trailing slash survives, so "/docs/" stays as it is, and an empty path
// becomes "/". Escapes are not decoded, so "/%2e%2e/x" already counts as canonical.
TEST(RequestTargetTest, CanonicalPath) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "/"},
        {"/", "/"},
        {"/js//app.js", "/js/app.js"},
        {"/a/./b.css", "/a/b.css"},
        {"/x/../start.html", "/start.html"},
        {"//__velandrix_ping", "/__velandrix_ping"},
        {"/docs/", "/docs/"},
        {"/a/../", "/"},
        {"/%2e%2e/x", "/%2e%2e/x"},
        {"/a/..//b/", "/b/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(canonicalPath(in), out) << in;
}

// Each non-ASCII byte becomes one escape, so the two-byte character gives two; "?", "=" and "&"
// keep their meaning as delimiters.
TEST(RequestTargetTest, EscapeNonAscii) {
    EXPECT_EQ(escapeNonAscii("/a?q=\xC3\xA9&b"), "/a?q=%C3%A9&b");
    EXPECT_EQ(escapeNonAscii("/plain?x=1"), "/plain?x=1");
}

}  // namespace
}  // namespace velandrix::http
