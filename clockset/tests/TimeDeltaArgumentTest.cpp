#include "clockset/TimeDeltaArgument.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

struct FieldCase
{
    const char *text;
    std::optional<int32_t> expected;
};

TEST(ClocksetDeltaField, ReadsLikeAtolAndRefusesWhatDoesNotFit)
{
    const FieldCase cases[] = {
        { "5", 5 },
        { "-1", -1 },
        { "  +700000", 700000 },
        { "\t-42xyz", -42 },
        { "abc", 0 },
        { "", 0 },
        { "-", 0 },
        { "--self-repair", 0 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "2147483648", std::nullopt },
        { "-2147483649", std::nullopt },
        { "99999999999999999999999", std::nullopt },
    };
    for (const FieldCase &c : cases)
        EXPECT_EQ(clockset::readDeltaField(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ClocksetDeltaField, AllowsAtMostOneDayEitherWay)
{
    EXPECT_TRUE(clockset::deltaWithinLimit(86400, 0));
    EXPECT_TRUE(clockset::deltaWithinLimit(-86400, 0));
    EXPECT_TRUE(clockset::deltaWithinLimit(86401, -1000000));
    EXPECT_FALSE(clockset::deltaWithinLimit(86400, 1));
    EXPECT_FALSE(clockset::deltaWithinLimit(-86400, -1));
    EXPECT_TRUE(clockset::deltaWithinLimit(0, 2147483647)); // about 36 minutes
    EXPECT_FALSE(clockset::deltaWithinLimit(86399, 1000001));
    EXPECT_FALSE(clockset::deltaWithinLimit(-2147483647 - 1, 0));
}

struct AddCase
{
    long nowSec, nowUsec;
    int32_t sec, usec;
    long sumSec, sumUsec;
};

TEST(ClocksetAddDelta, CarriesWholeSecondsIntoAValidTime)
{
    const AddCase cases[] = {
        { 1000, 0, 5, 0, 1005, 0 },
        { 1000, 0, -1, 500000, 999, 500000 },
        { 1000, 600000, 0, 700000, 1001, 300000 },
        { 1000, 100000, 0, -200000, 999, 900000 },
        { 1000, 999999, 0, 1, 1001, 0 },
        { 1000, 0, 1, -2500000, 998, 500000 },
        { 1000, 500000, -3, 3500000, 1001, 0 },
    };
    for (const AddCase &c : cases) {
        timeval now {};
        now.tv_sec = c.nowSec;
        now.tv_usec = c.nowUsec;
        const timeval sum = clockset::addDelta(now, c.sec, c.usec);
        EXPECT_EQ(sum.tv_sec, c.sumSec) << c.sec << ' ' << c.usec << " at " << c.nowUsec;
        EXPECT_EQ(sum.tv_usec, c.sumUsec) << c.sec << ' ' << c.usec << " at " << c.nowUsec;
    }
}

} // namespace
