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
    for (std::size_t i = 0; i < reply.fields.size(); ++i) {
        fields.emplace_back(reply.fields.at(i).name, reply.fields.at(i).value);
    }
    return fields;
}

TEST(ReplyTest, SetReplacesTheFieldOfTheNameInPlace) {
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
    const std::string longValue(400, 'v');
    Reply reply;
    reply.set("X-Content-Type-Options", "nosniff");
    reply.set(field::last_modified, longValue);
    // Values that view the fields themselves, while the fields grow.
    reply.set("Copy", reply.fields[field::last_modified]);
    reply.set("x-content-type-options", reply.fields["Copy"]);
    reply.set(field::last_modified, "Sun, 06 Nov 1994 08:49:37 GMT");
    Reply moved = std::move(reply);
    EXPECT_EQ(fieldsOf(moved), (Fields{{"X-Content-Type-Options", longValue},
                                       {"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"},
                                       {"Copy", longValue}}));
    EXPECT_EQ(moved.fields.lines(), "X-Content-Type-Options: " + longValue +
                                        "\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
                                        "Copy: " +
                                        longValue + "\r\n");
}

}  // namespace
}  // namespace velandrix::http
