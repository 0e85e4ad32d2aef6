// Windows' file times as the time of the C library: a pure conversion, so that
// it is tested on every platform.
#pragma once

#include <cstdint>
#include <ctime>

namespace velandrix {

// A file time counts 100 ns ticks from 1601-01-01 UTC, as a signed 64-bit
// number; the result counts seconds from 1970-01-01 UTC, negative before it,
// with the nanoseconds after those seconds. Nothing is clamped.
timespec timeOfWindowsTicks(std::int64_t ticks);

}  // namespace velandrix
