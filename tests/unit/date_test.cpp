// HTTP dates: formatting, the three accepted forms, and what is refused.
#include <gtest/gtest.h>

#include "http/date.hpp"

namespace velandrix::http {
namespace {

constexpr Seconds nov6of1994 = 784111777;

TEST(DateTest, FormatsImfFixdate) {
    EXPECT_EQ(formatHttpDate(nov6of1994), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(formatHttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
    EXPECT_EQ(formatHttpDate(-1), "Wed, 31 Dec 1969 23:59:59 GMT");
    EXPECT_EQ(httpDateNow().size(), 29u);
}

TEST(DateTest, RememberedDatesFollowTheTimeAskedFor) {
    for (Seconds time : {Seconds{0}, nov6of1994, nov6of1994, Seconds{0}, Seconds{-1}}) {
        EXPECT_EQ(httpDateOf(time), formatHttpDate(time)) << time;
    }
}

TEST(DateTest, ParsesTheThreeForms) {
    EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), nov6of1994);
    EXPECT_EQ(parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), nov6of1994);
    EXPECT_EQ(parseHttpDate("Sun Nov  6 08:49:37 1994"), nov6of1994);
    EXPECT_EQ(parseHttpDate("Thu Feb 29 00:00:00 2024"), 1709164800);
    EXPECT_EQ(parseHttpDate("Thursday, 01-Jan-70 00:00:00 GMT"), 0);
}

TEST(DateTest, RefusesMalformedDates) {
    for (std::string_view text : {"", "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 UTC",
                                  "Sun, 6 Nov 1994 08:49:37 GMT", "Sun, 31 Nov 1994 08:49:37 GMT",
                                  "Sun, 29 Feb 1900 00:00:00 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
                                  "Sun, 06 Nov 1994 08:60:00 GMT", "Sun, 06 Nov 1994 08:49:37 GMT ",
                                  "Xyz, 06 Nov 1994 08:49:37 GMT", "sun, 06 nov 1994 08:49:37 GMT",
                                  "Sun Nov 6 08:49:37 1994", "Sun, 06 Nov 19940 08:49:37 GMT",
                                  "Sun, 99 Nov 1994 08:49:37 GMT"}) {
        EXPECT_FALSE(parseHttpDate(text).has_value()) << text;
    }
}

TEST(DateTest, ParsedDatesFormatBackToTheSameTime) {
    for (Seconds t : {Seconds{0}, nov6of1994, Seconds{253402300799}, Seconds{1798761599}}) {
        EXPECT_EQ(parseHttpDate(formatHttpDate(t)), t);
    }
}

}  // namespace
}  // namespace velandrix::http
