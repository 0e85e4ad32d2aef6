// Reply fields: setting a name again replaces its value where the name first
// stood, in any case, so the header order on the wire is the order names were first set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/message.hpp"

namespace velandrix::http {
namespace {

using boost::beast::http::field;
using Fields = std::vector<std::pair<std::string, std::string>>;

Fields fieldsOf(const Reply& reply) {
    Fields fields;
    for (const auto& f : reply.fields) fields.emplace_back(f.name_string(), f.value());
    return fields;
}

TEST(ReplyTest, SetReplacesEveryFieldOfTheNameInPlace) {
    Reply reply;
    reply.set(field::content_type, "text/plain");
    reply.set(field::cache_control, "no-store");
    reply.set("content-type", "text/html; charset=utf-8");
    EXPECT_EQ(fieldsOf(reply), (Fields{{"Content-Type", "text/html; charset=utf-8"},
                                       {"Cache-Control", "no-store"}}));
    EXPECT_EQ(reply.fields["CONTENT-TYPE"], "text/html; charset=utf-8");
    reply.fields.erase("Content-type");
    EXPECT_EQ(reply.fields.count(field::content_type), 0u);
    EXPECT_EQ(reply.fields[field::content_type], "");
    EXPECT_EQ(reply.fields.count("cache-control"), 1u);
}

TEST(ReplyTest, NamesKeepTheirSpellingAndFieldsSurviveTheirOwnReuse) {
    Reply reply;
    reply.set("X-Content-Type-Options", "nosniff");
    reply.set(field::last_modified, "Sun, 06 Nov 1994 08:49:37 GMT");
    reply.set("Copy", reply.fields[field::last_modified]);
    // A value that views the very field it replaces.
    reply.set("x-content-type-options", reply.fields["X-Content-Type-Options"]);
    Reply moved = std::move(reply);
    EXPECT_EQ(fieldsOf(moved), (Fields{{"X-Content-Type-Options", "nosniff"},
                                       {"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"},
                                       {"Copy", "Sun, 06 Nov 1994 08:49:37 GMT"}}));
}

}  // namespace
}  // namespace velandrix::http
