// The pieces of discovery that need no network: the version check and the URLs.
#include <gtest/gtest.h>

#include "launcher/probe_url.hpp"
#include "launcher/version_check.hpp"

namespace velandrix {
namespace {

TEST(VersionCheckTest, Table) {
    // White space around the version is ignored, including Unicode blanks of two and three bytes,
    // but the rest must match exactly. A lone \xC2 begins such a blank without finishing it, so it
    // stays and spoils the match. The last row gives its length as 6 to keep the zero byte, which
    // a plain C string would lose, leaving a match.
    const std::pair<std::string, bool> cases[] = {
        {"1.0.1", true},
        {"1.0.1\n", true},
        {" \t\r\n\v\f1.0.1\r\n ", true},
        {"\u00A0\u20031.0.1\u3000\u2029", true},
        {"\u00851.0.1\u205F", true},
        {"1.0.1" + std::string(27, ' '), true},
        {"1.0.10", false},
        {"x1.0.1", false},
        {"1.0.1 and more", false},
        {"", false},
        // White space alone, longer than a string keeps inside itself: trimming stops at its end.
        {std::string(40, ' '), false},
        {"1.0.", false},
        {"1.0.1\u200B", false},  // a zero-width space is not white space
        {"1.0.1\xC2", false},
        {std::string("1.0.1\0", 6), false},
    };
    for (const auto& [text, match] : cases) EXPECT_EQ(isLauncherVersion(text), match) << text;
}

TEST(ProbeUrlTest, Parse) {
    auto url = parseProbeUrl("http://localhost:8765/__velandrix_version");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host, "localhost");
    EXPECT_EQ(url->port, "8765");
    EXPECT_EQ(url->target, "/__velandrix_version");
    EXPECT_EQ(hostField(*url), "localhost:8765");

    // The scheme is read in any letter case. The brackets are taken off the host for connecting
    // and put back by hostField. An empty path becomes "/" before the query, and the fragment is
    // dropped.
    url = parseProbeUrl("HTTP://[::1]:81?q=1#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host, "::1");
    EXPECT_EQ(url->target, "/?q=1");
    EXPECT_EQ(hostField(*url), "[::1]:81");

    // The user part is left out of the host. Without a port 80 is used, and hostField omits it.
    url = parseProbeUrl("http://user@example/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host, "example");
    EXPECT_EQ(url->port, "80");
    EXPECT_EQ(hostField(*url), "example");

    // Refused are other schemes, a missing scheme, an empty host, and ports that are not digits or
    // are too long.
    for (std::string_view bad : {"https://localhost/", "ftp://x/", "http://", "http://:80/",
                                 "http://h:8x/", "http://h:123456/", "localhost:8765/"}) {
        EXPECT_FALSE(parseProbeUrl(bad)) << bad;
    }
}

TEST(ProbeUrlTest, ResolveLocation) {
    const std::string base = "http://localhost:8765/a/b/c?q=1";
    // A relative location replaces what follows the last slash of the base path, so "d" turns
    // /a/b/c into /a/b/d. A query alone keeps the path, and an empty location keeps the query too.
    // Surplus ".." parts stop at the root. Schemes other than http give no value.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"http://localhost:8766/__velandrix_version", "http://localhost:8766/__velandrix_version"},
        {"HTTP://h/x", "http://h/x"},
        {"//other:9/p", "http://other:9/p"},
        {"/x/../y", "http://localhost:8765/y"},
        {"d", "http://localhost:8765/a/b/d"},
        {"../d?z", "http://localhost:8765/a/d?z"},
        {"./", "http://localhost:8765/a/b/"},
        {"?z=2", "http://localhost:8765/a/b/c?z=2"},
        {"", "http://localhost:8765/a/b/c?q=1"},
        {"#frag", "http://localhost:8765/a/b/c?q=1"},
        {"../../../../x", "http://localhost:8765/x"},
        {"https://localhost:8765/", std::nullopt},
        {"mailto:x@y", std::nullopt},
        {"z39.50r://host/db", std::nullopt},
    };
    for (const auto& [location, expected] : cases) {
        EXPECT_EQ(resolveLocation(base, location), expected) << location;
    }
    // A base without a path has no slash to cut at, so the location is placed below the root.
    EXPECT_EQ(resolveLocation("http://h", "x"), "http://h/x");
}

}  // namespace
}  // namespace velandrix
