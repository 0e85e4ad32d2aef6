// Range parsing. The work one header can cause is bounded: more than 200 parts,
// or parts whose lengths add up to more than the content, give the full reply.
#include "http/byte_ranges.hpp"

#include <algorithm>
#include <optional>

#include "sys/ascii.hpp"

namespace velandrix::http {

namespace {

using Outcome = RangeDecision::Outcome;

constexpr std::uint64_t largestPosition = 9223372036854775807ull;  // positions are signed 64-bit

// A non-negative decimal that fits a signed 64-bit position; nothing otherwise.
std::optional<std::uint64_t> readPosition(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!isAsciiDigit(c)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (largestPosition - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

struct Part {
    enum class Kind { range, outside, invalid } kind;
    ByteRange range;
};

// A part trimmed at its ends. Blanks inside it are no separators: "0 - 5" is unreadable.
Part readPart(std::string_view part, std::uint64_t size) {
    const auto dash = part.find('-');
    if (dash == std::string_view::npos) return {Part::Kind::invalid, {}};
    const auto first = part.substr(0, dash);
    const auto last = part.substr(dash + 1);
    if (first.empty()) {
        // A suffix: the last N bytes. A suffix of nothing selects nothing.
        const auto suffix = readPosition(last);
        if (!suffix) return {Part::Kind::invalid, {}};
        const std::uint64_t length = std::min(*suffix, size);
        if (length == 0) return {Part::Kind::outside, {}};
        return {Part::Kind::range, {size - length, length}};
    }
    const auto start = readPosition(first);
    if (!start) return {Part::Kind::invalid, {}};
    if (*start >= size) return {Part::Kind::outside, {}};
    if (last.empty()) return {Part::Kind::range, {*start, size - *start}};
    const auto end = readPosition(last);
    if (!end || *end < *start) return {Part::Kind::invalid, {}};
    return {Part::Kind::range, {*start, std::min(*end, size - 1) - *start + 1}};
}

}  // namespace

RangeDecision decideRanges(std::string_view header, std::uint64_t size) {
    if (header.empty()) return {};
    constexpr std::string_view unit = "bytes=";
    if (!header.starts_with(unit)) return {Outcome::invalid, {}};
    header.remove_prefix(unit.size());
    if (static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) >= maxRangeParts) {
        return {};
    }
    RangeDecision decision{Outcome::ranges, {}};
    bool outside = false;
    std::uint64_t total = 0;
    for (std::size_t begin = 0; begin <= header.size();) {
        const auto comma = std::min(header.find(',', begin), header.size());
        const auto text = trimBlanks(header.substr(begin, comma - begin));
        begin = comma + 1;
        if (text.empty()) continue;
        const Part part = readPart(text, size);
        if (part.kind == Part::Kind::invalid) return {Outcome::invalid, {}};
        if (part.kind == Part::Kind::outside) {
            outside = true;
            continue;
        }
        decision.ranges.push_back(part.range);
        total += part.range.length;
    }
    if (decision.ranges.empty()) {
        return outside && size > 0 ? RangeDecision{Outcome::noOverlap, {}} : RangeDecision{};
    }
    if (total > size) return {};
    return decision;
}

}  // namespace velandrix::http
