// Latency compensation: stamped frame lines give a delta that is the label's
// time of day minus the stamp, smoothed, and a time that runs on from the
// last label; without it (or without stamps) the label stands as it is.
#include "orrery/TCMDTime.h"
#include "plugins/ltcinput/SMPTETimeIn.h"
#include "plugins/ltcinput/StampedDelta.h"
#include "plugins/ltcinput/tests/LtcTestLines.h"
#include "sondeo/protocol/LineProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

constexpr int64_t kNs = 1000000000;
constexpr int64_t kFrameNs = kNs / 30; // labels run at 30 fps, the rate a fresh input assumes

int64_t nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * kNs + ts.tv_nsec;
}

struct Label
{
    unsigned h, m, s, f;
    int64_t startNs; // when it began on the system clock, on today's date
};

// The 30 fps label running at `whenNs` (local time).
Label labelAt(int64_t whenNs)
{
    const time_t seconds = time_t(whenNs / kNs);
    tm local {};
    localtime_r(&seconds, &local);
    const int64_t within = whenNs % kNs;
    const unsigned frame = unsigned(within / kFrameNs);
    return { unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec), frame,
             int64_t(seconds) * kNs + frame * kNs / 30 };
}

std::string stamped(const std::string &line, int64_t stampNs)
{
    const auto stamp = sondeo::protocol::CaptureStamp::fromNanoseconds(stampNs);
    char text[sondeo::protocol::kMaxFrameLine];
    std::snprintf(text, sizeof text, "%s @%lld.%09d\n", line.substr(0, 36).c_str(),
                  static_cast<long long>(stamp.seconds), stamp.nanoseconds);
    return text;
}

// Feeds `count` consecutive 30 fps frames, the last one being the label
// that began `agoNs` ago in source time; each stamped `offsetNs` before its
// label (the source runs offsetNs ahead of the clock), plus `lateNs[i]`.
Label feedFrames(SMPTETimeIn &in, int count, int64_t offsetNs, int64_t agoNs,
                 const std::vector<int64_t> &lateNs = {})
{
    const Label last = labelAt(nowNs() + offsetNs - agoNs);
    const int64_t lastCount = (int64_t(last.h) * 3600 + last.m * 60 + last.s) * 30 + last.f;
    Label label {};
    for (int i = 0; i < count; ++i) {
        const int64_t n = lastCount - (count - 1 - i);
        label = { unsigned(n / 108000), unsigned(n / 1800 % 60), unsigned(n / 30 % 60),
                  unsigned(n % 30), last.startNs - (count - 1 - i) * kNs / 30 };
        const int64_t late = size_t(i) < lateNs.size() ? lateNs[size_t(i)] : 0;
        in.processTCLine(stamped(frameLine(label.h, label.m, label.s, label.f),
                                 label.startNs - offsetNs + late));
    }
    return label;
}

double seconds(const TimeDelta &d)
{
    return wrappedSeconds(d);
}

TEST(SMPTETimeInCompensation, DeltaIsTheLabelMinusTheStampWhenEverAsked)
{
    for (const int64_t offset : { int64_t(2500000000), int64_t(-750000), int64_t(0) }) {
        SCOPED_TRACE(offset);
        SMPTETimeIn in;
        feedFrames(in, 20, offset, 10000000);
        const TimeDelta first = in.currentTimeDelta();
        EXPECT_GE(first.tv_usec, 0);
        EXPECT_LE(first.tv_usec, 999999);
        EXPECT_NEAR(seconds(first), double(offset) / kNs, 2e-6);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const TimeDelta later = in.currentTimeDelta();
        EXPECT_EQ(later.tv_sec, first.tv_sec);
        EXPECT_EQ(later.tv_usec, first.tv_usec);
    }
}

TEST(SMPTETimeInCompensation, OneLateFrameMovesNothingAJumpStartsOver)
{
    SMPTETimeIn in;
    std::vector<int64_t> late(20, 0);
    late[17] = 30000000; // a buffer 30 ms late
    feedFrames(in, 20, kNs, 0, late);
    EXPECT_NEAR(seconds(in.currentTimeDelta()), 1.0, 2e-6);

    // The source jumps by an hour: the old deltas say nothing any more.
    feedFrames(in, 1, kNs + 3600 * kNs, 0);
    EXPECT_NEAR(seconds(in.currentTimeDelta()), 3601.0, 2e-6);
}

TEST(SMPTETimeInCompensation, TimeIsTheFrameRunningNowUntilTheFramesStop)
{
    const int64_t agos[] = { 5000000, 135000000, 5 * kNs };
    for (const int64_t ago : agos) {
        SCOPED_TRACE(ago);
        SMPTETimeIn in;
        const Label last = feedFrames(in, 10, 0, ago);
        const int64_t before = nowNs();
        const auto time = in.myTime();
        const int64_t after = nowNs();
        ASSERT_TRUE(time);
        // The frames that began since the label did, up to a second's worth
        // once the frames have stopped coming.
        auto framesSince
            = [&](int64_t at) { return std::min<int64_t>((at - last.startNs) * 30 / kNs, 30); };
        const auto label = TCMDTime::initWithHour(last.h, last.m, last.s, last.f, 30, false);
        const int64_t on = int64_t(time->timeInFrames()) - int64_t(label->timeInFrames());
        EXPECT_GE(on, framesSince(before));
        EXPECT_LE(on, framesSince(after));
    }
}

TEST(SMPTETimeInCompensation, OffOrWithoutStampsTheLabelStandsAsItIs)
{
    SMPTETimeIn off;
    off.setCompensation(false, 0);
    const Label last = feedFrames(off, 10, kNs, 200000000);
    auto time = off.myTime();
    ASSERT_TRUE(time);
    EXPECT_EQ(time->frame(), last.f);
    // The label's time of day minus the clock at the moment of asking:
    // about a second less the 200 ms since the label began.
    EXPECT_NEAR(seconds(off.currentTimeDelta()), 0.8, 0.06);

    SMPTETimeIn unstamped;
    unstamped.processTCLine(frameLine(12, 0, 0, 0));
    ASSERT_TRUE(unstamped.myTime());
    EXPECT_EQ(unstamped.myTime()->frame(), 0u);
}

TEST(SMPTETimeInCompensation, ConverterLatencyMovesTheStampEarlier)
{
    SMPTETimeIn in;
    in.setCompensation(true, 4.5);
    feedFrames(in, 20, 0, 0);
    EXPECT_NEAR(seconds(in.currentTimeDelta()), 0.0045, 2e-6);
}

// Drop-frame labels meet the clock at ten-minute marks and run at
// 30000/1001 frames a second in between.
TEST(SMPTETimeInCompensation, DropFrameLabelsInRealTime)
{
    struct Case
    {
        unsigned m, s, f;
        int64_t sinceTenMinutesNs; // real time since 10:10:00
    };
    const Case cases[] = {
        { 10, 0, 0, 0 },
        { 10, 0, 1, 1001 * kNs / 30000 },
        { 11, 0, 2, 1800 * 1001 * kNs / 30000 }, // the first label of minute 11
        { 19, 59, 29, 17981 * 1001 * kNs / 30000 }, // the last one before the next mark
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.m << ":" << c.s << ";" << c.f);
        SMPTETimeIn in;
        const time_t today = time(nullptr);
        tm local {};
        localtime_r(&today, &local);
        local.tm_hour = 10;
        local.tm_min = 10;
        local.tm_sec = 0;
        const int64_t mark = int64_t(mktime(&local)) * kNs;
        in.processTCLine(stamped(frameLine(10, c.m, c.s, c.f, true), mark + c.sinceTenMinutesNs));
        EXPECT_NEAR(seconds(in.currentTimeDelta()), 0.0, 2e-6);
    }
}

TEST(SMPTETimeInCompensation, TheFailureLineIsNoFrame)
{
    SMPTETimeIn in;
    in.processTCLine(sondeo::protocol::failureLine(0, 1));
    EXPECT_FALSE(in.myTime());
    in.processTCLine("get kAudioDevicePropertyStreamFormat error: -19\n");
    EXPECT_FALSE(in.myTime());
}

TEST(StampedDelta, MedianOfTheRecentFrames)
{
    StampedDelta d;
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(d.median(), 0);
    for (int64_t v : { 5, 1, 3 })
        d.add(v);
    EXPECT_EQ(d.median(), 3);
    d.add(100);
    EXPECT_EQ(d.median(), 4); // between 3 and 5
    for (size_t i = 0; i < StampedDelta::kFrames; ++i)
        d.add(-7);
    EXPECT_EQ(d.median(), -7) << "older deltas leave the window";
    d.reset();
    EXPECT_TRUE(d.empty());
}

} // namespace
