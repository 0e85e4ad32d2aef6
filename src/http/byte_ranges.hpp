// The "Range" header: which bytes of a representation of a given size it asks for.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velandrix::http {

// At most this many comma-separated parts are looked at; more ask for the whole content.
inline constexpr std::size_t maxRangeParts = 200;

struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

struct RangeDecision {
    enum class Outcome {
        whole,      // no usable range: the full reply
        ranges,     // the ranges, in request order
        invalid,    // malformed: 416 "invalid range"
        noOverlap,  // nothing within the content: 416 with "bytes */size"
    };
    Outcome outcome = Outcome::whole;
    std::vector<ByteRange> ranges;
};

RangeDecision decideRanges(std::string_view header, std::uint64_t size);

}  // namespace velandrix::http
