#include "clockset/TimeDeltaArgument.h"

#include <cstdlib>
#include <limits>

namespace clockset {

std::optional<int32_t> readDeltaField(const char *text)
{
    if (!text)
        return 0;
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(value);
}

bool deltaWithinLimit(int32_t seconds, int32_t microseconds)
{
    const int64_t total = int64_t(seconds) * 1000000 + microseconds;
    return total >= -kMaximumDeltaMicroseconds && total <= kMaximumDeltaMicroseconds;
}

timeval addDelta(timeval now, int32_t seconds, int32_t microseconds)
{
    int64_t sec = int64_t(now.tv_sec) + seconds;
    int64_t usec = int64_t(now.tv_usec) + microseconds;
    sec += usec / 1000000;
    usec %= 1000000;
    if (usec < 0) {
        usec += 1000000;
        sec -= 1;
    }
    timeval result {};
    result.tv_sec = time_t(sec);
    result.tv_usec = suseconds_t(usec);
    return result;
}

} // namespace clockset
