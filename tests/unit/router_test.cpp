// The router: canonical redirects before any route, then exact routes, then the catch-all.
#include <gtest/gtest.h>

#include <boost/beast/http/verb.hpp>

#include "http/router.hpp"

namespace velandrix::http {
namespace {

// Expects each body piece to hold a string; std::get throws for any other alternative, which fails
// the test.
std::string bodyText(const Reply& reply) {
    std::string text;
    for (const auto& piece : reply.body.pieces) text += std::get<std::string>(piece);
    return text;
}

// Both handlers merely note their name in reached, so a test can tell which one the router chose.
// They capture this, so the router must not be used beyond the fixture's life.
class RouterTest : public ::testing::Test {
  protected:
    RouterTest() {
        router.handle("/__velandrix_ping", [this](const Request&, Reply&) { reached = "ping"; });
        router.handleOthers([this](const Request&, Reply&) { reached = "others"; });
    }
    // Clearing reached first makes an empty result mean that no handler ran, and the fresh reply
    // keeps fields of an earlier call out. The parse result is not checked, so targets passed here
    // must be well-formed.
    std::string route(std::string_view method, std::string_view target) {
        reached.clear();
        reply = Reply{};
        RequestHeader header;
        header.method(boost::beast::http::string_to_verb(method));
        router.serve(Request{header, parseRequestTarget(target).value}, reply);
        return reached;
    }
    Router router;
    Reply reply;
    std::string reached;
};

// Neither the method nor the query takes part in the match, but a trailing slash or an extra
// letter sends the request to the catch-all.
TEST_F(RouterTest, ExactRoutesMatchOnlyThemselves) {
    EXPECT_EQ(route("GET", "/__velandrix_ping"), "ping");
    EXPECT_EQ(route("POST", "/__velandrix_ping?x=1"), "ping");
    EXPECT_EQ(route("GET", "/__velandrix_ping/"), "others");
    EXPECT_EQ(route("GET", "/__velandrix_pingx"), "others");
    // Routes match the decoded path: an escaped form of a control path is that path.
    EXPECT_EQ(route("GET", "/%5F%5Fvelandrix_ping"), "ping");
    EXPECT_EQ(route("GET", "/__velandrix_%70ing"), "ping");
    // The escaped path is canonical, so no redirect happens although it decodes to "/../x"; the
    // catch-all therefore has to cope with dot elements.
    EXPECT_EQ(route("GET", "/%2e%2e/x"), "others");
}

// A redirect is answered by the router itself, so no handler runs, not even for a path that
// becomes a control path once cleaned.
TEST_F(RouterTest, NonCanonicalPathsAreRedirectedBeforeRouting) {
    EXPECT_EQ(route("GET", "//__velandrix_ping"), "");
    EXPECT_EQ(reply.status, 307u);
    EXPECT_EQ(reply.fields[boost::beast::http::field::location], "/__velandrix_ping");

    // The query is carried over to the new location, with its non-ASCII bytes escaped.
    route("GET", "/a/./b.css?v=\xC3\xA9");
    EXPECT_EQ(reply.fields[boost::beast::http::field::location], "/a/b.css?v=%C3%A9");
    EXPECT_EQ(reply.fields[boost::beast::http::field::content_type], "text/html; charset=utf-8");
    EXPECT_EQ(bodyText(reply), "<a href=\"/a/b.css?v=%C3%A9\">Temporary Redirect</a>.\n");

    // The target is put into HTML, so its special characters must be escaped there: <b> becomes
    // &lt;b&gt; and each quote &#34;. Otherwise a query could add markup to the page.
    route("GET", "/x/../y?a=<b>&c=\"d\"");
    EXPECT_EQ(bodyText(reply),
              "<a href=\"/y?a=&lt;b&gt;&amp;c=&#34;d&#34;\">Temporary Redirect</a>.\n");

    route("HEAD", "/js//app.js");
    EXPECT_EQ(reply.fields[boost::beast::http::field::content_type], "text/html; charset=utf-8");

    // For DELETE the redirect keeps its status but has neither content type nor body, whereas HEAD
    // above still announces the type.
    route("DELETE", "/js//app.js");
    EXPECT_EQ(reply.status, 307u);
    EXPECT_EQ(reply.fields.count(boost::beast::http::field::content_type), 0u);
    EXPECT_TRUE(reply.body.pieces.empty());
}

}  // namespace
}  // namespace velandrix::http
