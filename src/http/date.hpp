// HTTP dates: the IMF-fixdate form written on every reply, and the three forms a client may send.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velandrix::http {

// Seconds since the Unix epoch, UTC.
using Seconds = std::int64_t;

// The first and the last second that an HTTP date can name: the years 1 to 9999.
inline constexpr Seconds firstDatable = -62135596800;
inline constexpr Seconds lastDatable = 253402300799;

// "Sun, 06 Nov 1994 08:49:37 GMT", for a time from firstDatable to lastDatable.
std::string formatHttpDate(Seconds time);

// The current time as formatHttpDate gives it, made at most once a second per thread.
std::string_view httpDateNow();

// The time as formatHttpDate gives it, made anew only when the thread's previous
// call asked for another time: the files of an application share few times.
std::string_view httpDateOf(Seconds time);

// Reads IMF-fixdate, the obsolete RFC 850 form and the asctime form; nothing for
// anything else. `now` places the two-digit years of the RFC 850 form: a year
// that would put the date more than 50 years after `now` is a century earlier.
std::optional<Seconds> parseHttpDate(std::string_view text, Seconds now);

}  // namespace velandrix::http
