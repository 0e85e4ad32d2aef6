// The "Range" parser against a size: a table of headers and what they select.
#include <gtest/gtest.h>

#include <sstream>

#include "http/byte_ranges.hpp"

namespace velandrix::http {
namespace {

using Outcome = RangeDecision::Outcome;

// "whole", "invalid", "none", or the ranges as "start+length" separated by spaces.
std::string describe(const RangeDecision& d) {
    // Three outcomes are told by a word and return at once. The fourth leaves the switch, so the
    // ranges are read just when the decision carries them.
    switch (d.outcome) {
        case Outcome::whole:
            return "whole";
        case Outcome::invalid:
            return "invalid";
        case Outcome::noOverlap:
            return "none";
        case Outcome::ranges:
            break;
    }
    std::ostringstream out;
    // The separator hangs on what has been written: tellp() is 0 before the first range and above
    // 0 after it. Ranges {0, 10} and {20, 10} thus give "0+10 20+10", with no blank at either end.
    for (const auto& r : d.ranges)
        out << (out.tellp() > 0 ? " " : "") << r.start << "+" << r.length;
    return out.str();
}

// Builds a header that asks for the first byte count times, to reach the limit on the number of
// parts. The first part stands outside the loop, so parts(3) is "bytes=0-0,0-0,0-0" and a count of
// 0 still gives one part.
std::string parts(int count) {
    std::string header = "bytes=0-0";
    for (int i = 1; i < count; ++i) header += ",0-0";
    return header;
}

TEST(ByteRangesTest, Table) {
    // The last rows pin the limit: 200 parts are kept, 201 turn the answer into "whole". Their
    // lengths add up to about 200 of 1000 bytes, so it is the count that decides and not the sum.
    // Replacing "bytes" with "items" shows that an unknown unit is invalid even with too many
    // parts. Numbers are readable up to 9223372036854775807, and an end past the content is cut to
    // it.
    const std::tuple<std::string, std::uint64_t, std::string> cases[] = {
        {"", 1000, "whole"},
        {"bytes=0-99", 1000, "0+100"},
        {"bytes=-100", 1000, "900+100"},
        {"bytes=990-2000", 1000, "990+10"},
        {"bytes=1000-", 1000, "none"},
        {"bytes=5-3", 1000, "invalid"},
        {"bytes=0-9,20-29", 1000, "0+10 20+10"},
        {"bytes=20-29,0-9", 1000, "20+10 0+10"},
        {"bytes=0-9,0-9", 1000, "0+10 0+10"},
        {"bytes= 0-9 ,\t, 20-", 1000, "0+10 20+980"},
        // Only the ends of a part are trimmed: blanks inside leave a number unreadable.
        {"bytes=0 - 5", 1000, "invalid"},
        {"bytes=0 -5", 1000, "invalid"},
        {"bytes=0- 5", 1000, "invalid"},
        {"bytes=- 5", 1000, "invalid"},
        {"bytes=10\t-", 1000, "invalid"},
        {"bytes=0-5, 1 0-20", 1000, "invalid"},
        {"bytes=-2000", 1000, "0+1000"},
        {"bytes=-0", 1000, "none"},
        {"bytes=999-", 1000, "999+1"},
        {"bytes=1000-,2000-3000", 1000, "none"},
        {"bytes=1000-,0-0", 1000, "0+1"},
        {"bytes=0-,0-", 1000, "whole"},  // lengths add up past the size
        {"bytes=0-0", 0, "whole"},       // nothing overlaps empty content
        {"bytes=-5", 0, "whole"},
        {"items=0-9", 1000, "invalid"},
        {"Bytes=0-9", 1000, "invalid"},
        {"bytes=", 1000, "whole"},
        {"bytes=abc", 1000, "invalid"},
        {"bytes=1", 1000, "invalid"},
        {"bytes=-", 1000, "invalid"},
        {"bytes=--5", 1000, "invalid"},
        {"bytes=-5-", 1000, "invalid"},
        {"bytes=+5-9", 1000, "invalid"},
        {"bytes=0x10-20", 1000, "invalid"},
        {"bytes=0-18446744073709551615", 1000, "invalid"},
        {"bytes=0-9223372036854775807", 1000, "0+1000"},
        {"bytes=0-123456789012345678901", 1000, "invalid"},
        {"bytes=9223372036854775808-", 1000, "invalid"},
        {parts(200), 1000, describe({Outcome::ranges, std::vector<ByteRange>(200, {0, 1})})},
        {parts(201), 1000, "whole"},
        {parts(10000), 1000, "whole"},
        {parts(10000).replace(0, 5, "items"), 1000, "invalid"},
    };
    // The header is cut to 60 characters in the failure message, because parts(10000) is about
    // 40,000 characters long.
    for (const auto& [header, size, expected] : cases) {
        EXPECT_EQ(describe(decideRanges(header, size)), expected)
            << header.substr(0, 60) << " of " << size;
    }
}

}  // namespace
}  // namespace velandrix::http
