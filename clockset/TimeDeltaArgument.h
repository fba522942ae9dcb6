#pragma once

#include <cstdint>
#include <optional>
#include <sys/time.h>

namespace clockset {

// A command-line number read as atol reads it (leading white space, a sign,
// digits up to the first other character; no digits reads as 0), or nothing
// when it does not fit the 32-bit field it stands for.
std::optional<int32_t> readDeltaField(const char *text);

// Larger moves are refused: no timecode source is a day off, and a mistaken
// delta must not throw a machine's clock into another year.
inline constexpr int64_t kMaximumDeltaMicroseconds = int64_t(86400) * 1000000;

// Whether seconds + microseconds / 1e6 lies within one day either way.
bool deltaWithinLimit(int32_t seconds, int32_t microseconds);

// now + delta, with whole seconds carried so the microseconds lie in 0..999999.
timeval addDelta(timeval now, int32_t seconds, int32_t microseconds);

} // namespace clockset
