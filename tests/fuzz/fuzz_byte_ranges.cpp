// The Range parser against a size: every range lies within the content, there
// are at most 200, they add up to no more than the size, and "nothing overlaps"
// is only said of content that has bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "http/byte_ranges.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velandrix::http::RangeDecision;
    if (size < 2) return 0;
    // The first two bytes choose the content size; the rest is the header value.
    const std::uint64_t contentSize = (std::uint64_t{data[0]} << 8 | data[1]) * 37;
    const std::string_view header(reinterpret_cast<const char*>(data) + 2, size - 2);
    const RangeDecision decision = velandrix::http::decideRanges(header, contentSize);
    std::uint64_t total = 0;
    for (const auto& range : decision.ranges) {
        if (range.length == 0 || range.start >= contentSize ||
            range.length > contentSize - range.start) {
            std::abort();
        }
        total += range.length;
    }
    const bool consistent =
        (decision.outcome == RangeDecision::Outcome::ranges) == !decision.ranges.empty() &&
        decision.ranges.size() <= velandrix::http::maxRangeParts && total <= contentSize &&
        (decision.outcome != RangeDecision::Outcome::noOverlap || contentSize > 0);
    if (!consistent) std::abort();
    return 0;
}
