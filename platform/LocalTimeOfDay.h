#pragma once

#include <ctime>
#include <mutex>

namespace platform {

// Places a time of day on the local date of a moment: what mktime() gives
// for localtime(when) with its hour, minute and second replaced, keeping
// when's daylight-saving flag. mktime() reads the time zone afresh at every
// call (a stat of /etc/localtime), which clocks asking many times a second
// cannot afford: the local midnight is worked out once per second of
// `when`, so a new date, a daylight-saving change or a new zone is followed
// from the next second on. Safe to share between threads.
class LocalTimeOfDay
{
public:
    // -1 when the date cannot be represented, as mktime() would say.
    time_t secondsAt(time_t when, int hour, int minute, int second);

private:
    std::mutex mutex_;
    bool known_ = false;
    time_t when_ = 0;
    // The date of `when_` at 00:00:00 with when_'s daylight-saving flag.
    time_t midnight_ = -1;
};

} // namespace platform
