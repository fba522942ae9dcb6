#include "platform/LocalTimeOfDay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The reference: what the clocks computed before, mktime() at every call.
time_t directly(time_t when, int hour, int minute, int second)
{
    tzset();
    struct tm calendar;
    localtime_r(&when, &calendar);
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    return mktime(&calendar);
}

// A moment given in UTC.
time_t utc(int year, int month, int day, int hour, int minute, int second)
{
    struct tm calendar
    {
    };
    calendar.tm_year = year - 1900;
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    return timegm(&calendar);
}

class LocalTimeOfDayTest : public testing::Test
{
protected:
    void useZone(const char *zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
};

struct ZoneCase
{
    const char *zone;
    time_t around; // a daylight-saving change or a local midnight
};

// Moments a little before and after each change, and the times of day the
// sources send: around the change itself, both midnights, with and without
// the hour that is skipped or repeated.
TEST_F(LocalTimeOfDayTest, AgreesWithMktimeAcrossDaylightSavingAndMidnight)
{
    const ZoneCase cases[] = {
        { "UTC", utc(2026, 12, 12, 23, 59, 58) },
        { "America/New_York", utc(2026, 3, 8, 7, 0, 0) }, // 02:00 EST becomes 03:00 EDT
        { "America/New_York", utc(2026, 11, 1, 6, 0, 0) }, // 02:00 EDT becomes 01:00 EST
        { "America/New_York", utc(2026, 11, 2, 4, 59, 59) }, // local midnight after the change
        { "Europe/Berlin", utc(2026, 3, 29, 1, 0, 0) },
        { "Europe/Berlin", utc(2026, 10, 25, 1, 0, 0) },
        { "Australia/Lord_Howe", utc(2026, 4, 4, 15, 0, 0) }, // a half-hour change
        { "Asia/Kolkata", utc(2026, 6, 30, 18, 29, 59) }, // midnight at a half-hour offset
        { "America/St_Johns", utc(2026, 3, 8, 5, 30, 0) },
    };
    const int timesOfDay[][3] = { { 0, 0, 0 }, { 0, 30, 0 }, { 1, 30, 0 },   { 2, 30, 0 },
                                  { 3, 0, 1 }, { 12, 0, 0 }, { 23, 59, 59 }, { 9, 41, 7 } };
    for (const ZoneCase &c : cases) {
        useZone(c.zone);
        platform::LocalTimeOfDay cache;
        // Each second across the change, as a clock asks at its rate.
        for (time_t when = c.around - 3; when <= c.around + 3; ++when) {
            for (const auto &t : timesOfDay) {
                for (int repeat = 0; repeat < 2; ++repeat)
                    EXPECT_EQ(cache.secondsAt(when, t[0], t[1], t[2]),
                              directly(when, t[0], t[1], t[2]))
                        << c.zone << " at " << when << " for " << t[0] << ":" << t[1] << ":"
                        << t[2];
            }
        }
    }
}

TEST_F(LocalTimeOfDayTest, FollowsANewZoneFromTheNextSecond)
{
    useZone("Europe/Berlin");
    platform::LocalTimeOfDay cache;
    const time_t when = utc(2026, 7, 1, 12, 0, 0);
    EXPECT_EQ(cache.secondsAt(when, 12, 0, 0), directly(when, 12, 0, 0));
    useZone("America/New_York");
    EXPECT_EQ(cache.secondsAt(when + 1, 12, 0, 0), directly(when + 1, 12, 0, 0));
    EXPECT_EQ(cache.secondsAt(when + 1, 12, 0, 0) - utc(2026, 7, 1, 16, 0, 0), 0);
}

} // namespace
