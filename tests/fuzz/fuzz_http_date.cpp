// HTTP dates: a date that parses formats back to a text that parses to the same
// time, and a two-digit year never lands more than 50 years (and a day) ahead.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/date.hpp"

namespace {

constexpr velandrix::http::Seconds now = 1767225600;  // Thu, 01 Jan 2026 00:00:00 GMT
constexpr velandrix::http::Seconds fiftyYearsAndADay = (50 * 366 + 1) * 86400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = velandrix::http::parseHttpDate(text, now);
    if (!parsed) return 0;
    const auto formatted = velandrix::http::formatHttpDate(*parsed);
    if (velandrix::http::parseHttpDate(formatted, now) != parsed) std::abort();
    if (text.find('-') != std::string_view::npos && *parsed > now + fiftyYearsAndADay) std::abort();
    return 0;
}
