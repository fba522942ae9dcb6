#include "platform/LocalTimeOfDay.h"

namespace platform {

time_t LocalTimeOfDay::secondsAt(time_t when, int hour, int minute, int second)
{
    std::lock_guard lock(mutex_);
    if (!known_ || when != when_) {
        // localtime_r() does not look at the zone again by itself.
        ::tzset();
        struct tm calendar;
        midnight_ = -1;
        if (::localtime_r(&when, &calendar)) {
            calendar.tm_hour = 0;
            calendar.tm_min = 0;
            calendar.tm_sec = 0;
            midnight_ = ::mktime(&calendar);
        }
        when_ = when;
        known_ = true;
    }
    if (midnight_ == -1)
        return -1;
    // With the daylight-saving flag given, mktime() counts the fields as
    // plain seconds from the date's midnight at that flag's offset.
    return midnight_ + time_t(hour) * 3600 + time_t(minute) * 60 + second;
}

} // namespace platform
