// Precondition decisions for a representation without entity tags.
#include <gtest/gtest.h>

#include <boost/beast/http/verb.hpp>

#include "http/preconditions.hpp"

namespace velandrix::http {
namespace {

constexpr Seconds modified = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
const std::string at = "Sun, 06 Nov 1994 08:49:37 GMT";
const std::string before = "Sun, 06 Nov 1994 08:49:36 GMT";
const std::string after = "Sun, 06 Nov 1994 08:49:38 GMT";
constexpr Seconds now = 1767225600;  // Thu, 01 Jan 2026 00:00:00 GMT

// A request header with these fields in this order; names are matched in any case.
RequestHeader headerOf(std::vector<std::pair<std::string_view, std::string_view>> fields,
                       std::string_view method = "GET") {
    RequestHeader header;
    header.method(boost::beast::http::string_to_verb(method));
    for (const auto& [name, value] : fields) header.insert(name, value);
    return header;
}

Precondition decide(std::vector<std::pair<std::string_view, std::string_view>> fields,
                    std::optional<Seconds> lastModified = modified,
                    std::string_view method = "GET") {
    return evaluatePreconditions(Request{headerOf(std::move(fields), method), {}}, lastModified,
                                 now);
}

TEST(PreconditionsTest, Table) {
    using P = Precondition;
    EXPECT_EQ(decide({}), P::proceed);
    EXPECT_EQ(decide({{"If-Match", "*"}}), P::proceed);
    EXPECT_EQ(decide({{"if-match", "\"a\", *"}}), P::proceed);
    EXPECT_EQ(decide({{"If-Match", "\"a\""}}), P::failed);
    EXPECT_EQ(decide({{"If-Match", "W/\"a\""}}), P::failed);
    // If-Unmodified-Since only counts without If-Match.
    EXPECT_EQ(decide({{"If-Unmodified-Since", before}}), P::failed);
    EXPECT_EQ(decide({{"If-Unmodified-Since", at}}), P::proceed);
    EXPECT_EQ(decide({{"If-Match", "*"}, {"If-Unmodified-Since", before}}), P::proceed);
    EXPECT_EQ(decide({{"If-Unmodified-Since", "yesterday"}}), P::proceed);
    EXPECT_EQ(decide({{"If-Unmodified-Since", before}}, std::nullopt), P::proceed);
    // If-None-Match matches only "*" and then hides If-Modified-Since.
    EXPECT_EQ(decide({{"If-None-Match", "*"}}), P::notModified);
    EXPECT_EQ(decide({{"If-None-Match", "*"}}, modified, "POST"), P::failed);
    EXPECT_EQ(decide({{"If-None-Match", "\"a\""}, {"If-Modified-Since", at}}), P::proceed);
    EXPECT_EQ(decide({{"If-Modified-Since", at}}), P::notModified);
    EXPECT_EQ(decide({{"If-Modified-Since", after}}), P::notModified);
    EXPECT_EQ(decide({{"If-Modified-Since", before}}), P::proceed);
    EXPECT_EQ(decide({{"If-Modified-Since", "Sunday, 06-Nov-94 08:49:37 GMT"}}), P::notModified);
    EXPECT_EQ(decide({{"If-Modified-Since", "Sun Nov  6 08:49:37 1994"}}), P::notModified);
    EXPECT_EQ(decide({{"If-Modified-Since", "not a date"}}), P::proceed);
    EXPECT_EQ(decide({{"If-Modified-Since", at}}, std::nullopt), P::proceed);
    // Only the first field of a name counts.
    EXPECT_EQ(decide({{"If-Modified-Since", before}, {"If-Modified-Since", at}}), P::proceed);
    // A failed If-Match wins over a matching If-None-Match.
    EXPECT_EQ(decide({{"If-Match", "\"a\""}, {"If-None-Match", "*"}}), P::failed);
}

TEST(PreconditionsTest, IfRange) {
    auto holds = [](std::string_view value, std::string_view method = "GET") {
        return ifRangeHolds(Request{headerOf({{"If-Range", value}}, method), {}}, modified, now);
    };
    // Without a known modification time no date can match.
    EXPECT_FALSE(ifRangeHolds(
        Request{headerOf({{"If-Range", "Thu, 01 Jan 1970 00:00:00 GMT"}}), {}}, std::nullopt, now));
    EXPECT_TRUE(holds(""));
    EXPECT_TRUE(holds(at));
    EXPECT_FALSE(holds(before));
    EXPECT_FALSE(holds(after));
    EXPECT_FALSE(holds("\"etag\""));
    EXPECT_TRUE(holds("\"etag\"", "POST"));
}

}  // namespace
}  // namespace velandrix::http
