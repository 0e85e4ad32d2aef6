// HTTP dates: formatting, the three accepted forms, and what is refused.
#include <gtest/gtest.h>

#include "http/date.hpp"

namespace velandrix::http {
namespace {

// Times are seconds since the start of 1970, in UTC. This one is the moment that the three forms
// below all spell.
constexpr Seconds nov6of1994 = 784111777;
// Stands in for the current date, so that two-digit years give the same result whenever the tests
// run.
constexpr Seconds jan1of2026 = 1767225600;

// Covers the start of the count, a leap day in a century year, and a time before the start.
TEST(DateTest, FormatsImfFixdate) {
    EXPECT_EQ(formatHttpDate(nov6of1994), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(formatHttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
    // A negative time must be split by rounding down: -1 is second 86399 of the day before.
    // Division that rounds towards zero would put it on 1 January 1970 with a negative second.
    EXPECT_EQ(formatHttpDate(-1), "Wed, 31 Dec 1969 23:59:59 GMT");
    // The current time differs from run to run, so its fixed length is what can be compared.
    EXPECT_EQ(httpDateNow().size(), 29u);
}

// Asks for the same time twice in a row, then goes back to an earlier one and to one below zero. A
// remembered text returned for the wrong time would differ from a fresh formatting.
TEST(DateTest, RememberedDatesFollowTheTimeAskedFor) {
    for (Seconds time : {Seconds{0}, nov6of1994, nov6of1994, Seconds{0}, Seconds{-1}}) {
        EXPECT_EQ(httpDateOf(time), formatHttpDate(time)) << time;
    }
}

// The second form has a two-digit year: 2094 would be 68 years after 2026, so 94 is read as 1994.
// The third form pads a one-digit day with a blank, hence the two blanks before the 6.
TEST(DateTest, ParsesTheThreeForms) {
    EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", jan1of2026), nov6of1994);
    EXPECT_EQ(parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT", jan1of2026), nov6of1994);
    EXPECT_EQ(parseHttpDate("Sun Nov  6 08:49:37 1994", jan1of2026), nov6of1994);
    EXPECT_EQ(parseHttpDate("Thu Feb 29 00:00:00 2024", jan1of2026), 1709164800);
}

// A two-digit year is taken in the current century, unless that puts the date
// more than 50 years ahead of the current date: then it is a century earlier.
TEST(DateTest, TwoDigitYearsAreReadAgainstTheCurrentDate) {
    constexpr Seconds jan1of1970 = 0;
    constexpr Seconds jan1of2070 = 3155760000;
    constexpr Seconds jan1of1976 = 189302400;
    constexpr Seconds jan1of2076 = 3345062400;
    constexpr Seconds jan1of2000 = 946684800;
    constexpr Seconds jun1of2099 = 4083955200;
    // Each row is a text, the current date it is read against, and the time expected. The first
    // two rows share one text: 2070 is 44 years after 2026 and stands, while in 1994 the century
    // gives 1970. The first of January is a Thursday in just one of these years, so the day's name
    // need not agree with the date. The two rows for 76 differ by one second, on either side of
    // the 50 years.
    const std::tuple<std::string_view, Seconds, Seconds> cases[] = {
        {"Thursday, 01-Jan-70 00:00:00 GMT", jan1of2026, jan1of2070},
        {"Thursday, 01-Jan-70 00:00:00 GMT", nov6of1994, jan1of1970},
        {"Sunday, 06-Nov-94 08:49:37 GMT", jan1of2026, nov6of1994},
        {"Wednesday, 01-Jan-76 00:00:00 GMT", jan1of2026, jan1of2076},  // exactly 50 years
        {"Wednesday, 01-Jan-76 00:00:01 GMT", jan1of2026, jan1of1976 + 1},
        {"Thursday, 01-Jan-26 00:00:00 GMT", jan1of2026, jan1of2026},
        {"Saturday, 01-Jan-00 00:00:00 GMT", jan1of2026, jan1of2000},
        {"Friday, 31-Dec-99 23:59:59 GMT", jan1of2026, jan1of2000 - 1},
        {"Saturday, 01-Jan-00 00:00:00 GMT", jun1of2099, jan1of2000},
        {"Friday, 31-Dec-99 23:59:59 GMT", jan1of2000, jan1of2000 - 1},
    };
    for (const auto& [text, now, expected] : cases) {
        EXPECT_EQ(parseHttpDate(text, now), expected) << text << " at " << formatHttpDate(now);
    }
    // The century's leap years follow the year chosen: 29 February 2000 but not 2100.
    EXPECT_TRUE(parseHttpDate("Tuesday, 29-Feb-00 00:00:00 GMT", jan1of2026).has_value());
    // The current date here is 1 January 2100, so 00 means 2100, which has no 29 February.
    EXPECT_FALSE(parseHttpDate("Monday, 29-Feb-00 00:00:00 GMT", Seconds{4102444800}).has_value());
}

// Each text is close to an accepted form and breaks it in one place, such as a missing zone, a
// trailing blank, a wrong letter case, or a day its month lacks. The form without a comma is
// refused when its one-digit day is not padded.
TEST(DateTest, RefusesMalformedDates) {
    for (std::string_view text : {"", "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 UTC",
                                  "Sun, 6 Nov 1994 08:49:37 GMT", "Sun, 31 Nov 1994 08:49:37 GMT",
                                  "Sun, 29 Feb 1900 00:00:00 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
                                  "Sun, 06 Nov 1994 08:60:00 GMT", "Sun, 06 Nov 1994 08:49:37 GMT ",
                                  "Xyz, 06 Nov 1994 08:49:37 GMT", "sun, 06 nov 1994 08:49:37 GMT",
                                  "Sun Nov 6 08:49:37 1994", "Sun, 06 Nov 19940 08:49:37 GMT",
                                  "Sun, 99 Nov 1994 08:49:37 GMT"}) {
        EXPECT_FALSE(parseHttpDate(text, jan1of2026).has_value()) << text;
    }
}

// The two large times are the last seconds of the years 9999 and 2026, where an error of one would
// change every field.
TEST(DateTest, ParsedDatesFormatBackToTheSameTime) {
    for (Seconds t : {Seconds{0}, nov6of1994, Seconds{253402300799}, Seconds{1798761599}}) {
        EXPECT_EQ(parseHttpDate(formatHttpDate(t), jan1of2026), t);
    }
}

}  // namespace
}  // namespace velandrix::http
