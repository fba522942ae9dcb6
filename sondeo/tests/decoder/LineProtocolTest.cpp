// The line protocol between Sondeo and the LTC input: every kind of line,
// how it is told apart and what is read from it.
#include "sondeo/protocol/LineProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sondeo::protocol;

TEST(LineProtocol, KindsOfLinesAndWhatIsReadFromThem)
{
    struct Row
    {
        const char *what;
        std::string line;
        LineKind kind;
        bool frame; // parseFrameLine gives fields
        int hours, frames; // when it does
        bool dropFrame;
        int64_t stampSeconds; // -1: no stamp
        int32_t stampNanoseconds;
    };
    const std::string usage = usageText();
    const Row rows[] = {
        { "version", versionLine(), LineKind::Version, false, 0, 0, false, -1, 0 },
        { "first usage line", usage.substr(0, usage.find('\n') + 1), LineKind::Usage, false, 0, 0,
          false, -1, 0 },
        { "longest usage line", "  device     The audio device to use (number, 0 is default)\n",
          LineKind::Usage, false, 0, 0, false, -1, 0 },
        { "device", ">device USB Audio\t0\t1\n", LineKind::Device, false, 0, 0, false, -1, 0 },
        { "frame", "10:20:30.15dn01 02 03 04 05 06 07 08\n", LineKind::Frame, true, 10, 15, true,
          -1, 0 },
        { "frame without terminator", "10:20:30.15nn01 02 03 04 05 06 07 08", LineKind::Frame, true,
          10, 15, false, -1, 0 },
        { "stamped frame", "23:59:59.24nc00 00 00 00 00 00 00 15 @1765554321.000123456\n",
          LineKind::StampedFrame, true, 23, 24, false, 1765554321, 123456 },
        { "stamp with too few digits", "01:00:00.00nn00 00 00 00 00 00 00 00 @1765554321.123\n",
          LineKind::Frame, true, 1, 0, false, -1, 0 },
        { "stamp that is no number", "01:00:00.00nn00 00 00 00 00 00 00 00 @17655x4321.000000000\n",
          LineKind::Frame, true, 1, 0, false, -1, 0 },
        // Seconds whose nanoseconds overflow 64 bits (after the year 2262) are no stamp.
        { "stamp too far ahead", "01:00:00.00nn00 00 00 00 00 00 00 00 @17655155200.000000000\n",
          LineKind::Frame, true, 1, 0, false, -1, 0 },
        { "last stamp that fits", "01:00:00.00nn00 00 00 00 00 00 00 00 @9223372035.999999999\n",
          LineKind::StampedFrame, true, 1, 0, false, 9223372035, 999999999 },
        { "marker", std::string(kMarkerLine), LineKind::Marker, true, 11, 11, false, -1, 0 },
        { "failure", failureLine(0, 1), LineKind::Failure, false, 0, 0, false, -1, 0 },
        { "failure with long numbers", failureLine(-2147483647, 2147483647), LineKind::Failure,
          false, 0, 0, false, -1, 0 },
        { "format line", "mSampleRate = 44100\n", LineKind::Diagnostic, false, 0, 0, false, -1, 0 },
        { "long error message", "get kAudioDevicePropertyStreamFormat error: -19\n",
          LineKind::Diagnostic, false, 0, 0, false, -1, 0 },
        { "35 characters", "10:20:30.15dn01 02 03 04 05 06 07 0", LineKind::Diagnostic, false, 0, 0,
          false, -1, 0 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(classify(row.line), row.kind) << row.line;
        const auto fields = parseFrameLine(row.line);
        ASSERT_EQ(fields.has_value(), row.frame);
        if (fields) {
            EXPECT_EQ(fields->hours, row.hours);
            EXPECT_EQ(fields->frames, row.frames);
            EXPECT_EQ(fields->dropFrame, row.dropFrame);
        }
        const auto stamp = parseStamp(row.line);
        ASSERT_EQ(stamp.has_value(), row.stampSeconds >= 0);
        if (stamp) {
            EXPECT_EQ(stamp->seconds, row.stampSeconds);
            EXPECT_EQ(stamp->nanoseconds, row.stampNanoseconds);
        }
    }
}

TEST(LineProtocol, FrameLinesWithAndWithoutStamp)
{
    FrameFields f;
    f.hours = 10;
    f.minutes = 20;
    f.seconds = 30;
    f.frames = 15;
    f.dropFrame = true;
    for (int i = 0; i < 8; ++i)
        f.userBits[i] = i + 1;
    char line[kMaxFrameLine];

    ASSERT_EQ(formatFrameLine(f, nullptr, line, sizeof line), kFrameLineLength);
    EXPECT_STREQ(line, "10:20:30.15dn01 02 03 04 05 06 07 08\n");

    const CaptureStamp stamp = CaptureStamp::fromNanoseconds(1765554321000000042);
    const std::size_t length = formatFrameLine(f, &stamp, line, sizeof line);
    EXPECT_STREQ(line, "10:20:30.15dn01 02 03 04 05 06 07 08 @1765554321.000000042\n");
    EXPECT_EQ(length, std::string(line).size());
    ASSERT_TRUE(parseStamp(line));
    EXPECT_EQ(parseStamp(line)->totalNanoseconds(), 1765554321000000042);

    // A buffer too small for the stamp never gets more than it holds.
    char small[40];
    const std::size_t written = formatFrameLine(f, &stamp, small, sizeof small);
    EXPECT_EQ(written, std::string(small).size());
}

TEST(LineProtocol, DeviceLinesReadBack)
{
    const std::string name = "Desk\tLeft";
    const auto fields = parseDeviceLine(deviceLine(&name, 12, 7));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->name, "Desk Left");
    EXPECT_EQ(fields->device, 12);
    EXPECT_EQ(fields->channel, 7);
    EXPECT_FALSE(parseDeviceLine(">device Name\tx\t1\n"));
    EXPECT_FALSE(parseDeviceLine(">device Name without fields\n"));
}

// The watch mode's lines carry the node name after the channel; the line
// end and a listing's end line stay apart from the device lines.
TEST(LineProtocol, WatchListingLinesReadBack)
{
    const std::string name = "Desk";
    const std::string line = deviceLine(&name, 3, 1, "alsa_input.usb\tdesk");
    EXPECT_EQ(line, ">device Desk\t3\t1\talsa_input.usb desk\n");
    const auto fields = parseDeviceLine(line);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->name, "Desk");
    EXPECT_EQ(fields->device, 3);
    EXPECT_EQ(fields->channel, 1);
    EXPECT_EQ(fields->nodeName, "alsa_input.usb desk");
    EXPECT_EQ(parseDeviceLine(deviceLine(&name, 3, 1))->nodeName, "");
    EXPECT_TRUE(isListingEnd(std::string(kListingEnd)));
    EXPECT_FALSE(isListingEnd(line));
    EXPECT_FALSE(parseDeviceLine(std::string(kListingEnd)));
}

// Lines after which a reader delivers no frames, and lines that are not such.
TEST(LineProtocol, CaptureFailuresAreTold)
{
    EXPECT_TRUE(isCaptureFailure(failureLine(2, 1)));
    EXPECT_TRUE(isCaptureFailure("get kAudioDevicePropertyStreamFormat error: -19\n"));
    EXPECT_TRUE(isCaptureFailure("get kAudioDevicePropertyBufferSize error -22\n"));
    EXPECT_FALSE(isCaptureFailure("mSampleRate = 44100\n"));
    EXPECT_FALSE(isCaptureFailure(std::string(kMarkerLine)));
}

TEST(LineProtocol, StampsBeforeTheEpochKeepPositiveNanoseconds)
{
    const CaptureStamp s = CaptureStamp::fromNanoseconds(-1);
    EXPECT_EQ(s.seconds, -1);
    EXPECT_EQ(s.nanoseconds, 999999999);
    EXPECT_EQ(s.totalNanoseconds(), -1);
}

} // namespace
