// Reply header fields: replacing, erasing, order, and values that outlive the
// growth of the buffer they are kept in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/headers.hpp"

namespace velandrix::http {
namespace {

std::vector<std::pair<std::string, std::string>> fieldsOf(const Headers& headers) {
    return {headers.begin(), headers.end()};
}

TEST(HeadersTest, SetReplacesEveryFieldOfTheNameInPlace) {
    Headers headers;
    headers.set("Content-Type", "text/plain");
    headers.set("Cache-Control", "no-store");
    headers.set("content-type", "text/html; charset=utf-8");
    EXPECT_EQ(fieldsOf(headers),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}}));
    EXPECT_EQ(headers.get("CONTENT-TYPE"), "text/html; charset=utf-8");
    headers.erase("Content-type");
    EXPECT_FALSE(headers.has("Content-Type"));
    EXPECT_EQ(headers.get("Content-Type"), "");
    EXPECT_TRUE(headers.has("cache-control"));
}

TEST(HeadersTest, ValuesSurviveGrowthMovesAndTheirOwnReuse) {
    Headers headers;
    headers.set("First", "one");
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        const std::string value(50 + i, static_cast<char>('a' + i % 26));
        headers.set("Field-" + std::to_string(i), value);
        expected.push_back(value);
    }
    // A value taken from the same fields, while the buffer has to grow.
    headers.set("Copy", headers.get("Field-39"));
    headers.set("First", headers.get("Field-0"));
    Headers moved = std::move(headers);
    EXPECT_EQ(moved.get("First"), expected[0]);
    EXPECT_EQ(moved.get("Copy"), expected[39]);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(moved.get("Field-" + std::to_string(i)), expected[i]);
}

}  // namespace
}  // namespace velandrix::http
