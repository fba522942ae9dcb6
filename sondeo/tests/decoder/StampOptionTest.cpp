// The stamp option on the command line, and the road of the stamps: the
// detector's intervals through the interval channel, with each buffer's
// timing, to the decoder, which reports when each frame's first bit came in.
#include "sondeo/BiphaseDecoder.h"
#include "sondeo/CommandLine.h"
#include "sondeo/IntervalChannel.h"
#include "sondeo/TransitionDetector.h"
#include "sondeo/tests/decoder/LtcTestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(CommandLine, OptionsStandAnywhereAndAreNoNumbers)
{
    struct Row
    {
        std::vector<const char *> args;
        sondeo::Action action;
        int32_t device, side;
        bool stamp;
    };
    const Row rows[] = {
        { { "-t", "0", "1" }, sondeo::Action::Capture, 0, 1, true },
        { { "2", "-t", "3" }, sondeo::Action::Capture, 2, 3, true },
        { { "2", "3" }, sondeo::Action::Capture, 2, 3, false },
        { { "-t" }, sondeo::Action::Capture, 0, 0, true },
        { { "-t", "5" }, sondeo::Action::Capture, 0, 0, true }, // one number: defaults
        { { "-t", "-d" }, sondeo::Action::ListDevices, 0, 0, false },
        { { "-t", "-w" }, sondeo::Action::WatchDevices, 0, 0, false },
        // The node name is the option's argument, never a number.
        { { "-t", "-n", "7", "2", "3" }, sondeo::Action::Capture, 2, 3, true },
    };
    for (const Row &row : rows) {
        std::vector<const char *> argv = { "Sondeo" };
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const sondeo::CommandLine line
            = sondeo::scanArguments(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(testing::PrintToString(row.args));
        EXPECT_EQ(line.action, row.action);
        EXPECT_EQ(line.device, row.device);
        EXPECT_EQ(line.side, row.side);
        EXPECT_EQ(line.stamp, row.stamp);
    }
    const char *named[] = { "Sondeo", "-n", "alsa_input.desk", "1", "0" };
    EXPECT_EQ(sondeo::scanArguments(5, named).nodeName, "alsa_input.desk");
}

struct Stamped
{
    LtcFrame frame;
    int64_t startNs;
};

struct Path
{
    IntervalChannel channel;
    TransitionDetector *detector = nullptr;
    BiphaseDecoder *decoder = nullptr;
    std::vector<Stamped> frames;
};

// LTC through the detector, the channel and the decoder as the tool runs it;
// buffers of 256 frames whose first frame came in at `base` plus its position.
std::vector<Stamped> decodeWithStamps(const std::vector<float> &samples, double rate,
                                      int64_t baseNs, int dropEveryNthPacket = 0)
{
    Path path;
    EXPECT_TRUE(path.channel.open());
    auto add = [](void *context, uint8_t interval) {
        auto &p = *static_cast<Path *>(context);
        p.channel.add(interval, p.detector->emittingFrame());
    };
    TransitionDetector detector(0, add, &path);
    path.detector = &detector;
    auto sink = [](void *context, const LtcFrame &frame) {
        auto &p = *static_cast<Path *>(context);
        p.frames.push_back({ frame, p.decoder->frameStart() });
    };
    BiphaseDecoder decoder(sink, &path);
    path.decoder = &decoder;
    auto feed = [](void *context, uint8_t interval, int64_t ns) {
        static_cast<BiphaseDecoder *>(context)->feed(interval, ns);
    };

    constexpr std::size_t kBuffer = 256;
    int packet = 0;
    for (std::size_t at = 0; at < samples.size(); at += kBuffer) {
        const auto count = static_cast<uint32_t>(std::min(kBuffer, samples.size() - at));
        path.channel.beginBuffer(
            { baseNs + int64_t(std::llround(double(at) * 1e9 / rate)), uint32_t(rate) });
        detector.processBuffer(count, 1, samples.data() + at);
        if (dropEveryNthPacket && ++packet % dropEveryNthPacket == 0)
            path.channel.beginBuffer({}); // as if the packet never reached the pipe
        else
            path.channel.endBuffer();
        // Read as the main loop does, a packet at a time or in pieces.
        while (path.channel.read(feed, &decoder) == IntervalChannel::ReadResult::Data) { }
    }
    return path.frames;
}

TEST(StampedDecoding, EachFrameIsStampedWithItsFirstBit)
{
    struct Case
    {
        double rate, fps;
        bool dropFrame;
    };
    for (const Case c : { Case { 48000, 25, false }, Case { 44100, 30000.0 / 1001, true },
                          Case { 48000, 24, false } }) {
        SCOPED_TRACE(c.fps);
        const auto signal = ltctest::encodeWithLibltc(c.rate, c.fps, c.dropFrame, 40, 10, 0, 0, 0);
        const int64_t base = 1000000000000;
        const auto frames = decodeWithStamps(signal.samples, c.rate, base);
        ASSERT_GE(frames.size(), 38u);
        const double samplesPerFrame = c.rate / c.fps;
        for (const Stamped &s : frames) {
            // The frame's index in the signal from its label (all labels within one minute).
            const double nominal = c.dropFrame ? 30 : c.fps;
            const int index = int(std::lround(s.frame.seconds() * nominal + s.frame.frames()));
            const double expectedNs = double(base) + index * samplesPerFrame * 1e9 / c.rate;
            // The edge reaches the threshold within a couple of samples.
            EXPECT_NEAR(double(s.startNs), expectedNs, 3 * 1e9 / c.rate) << "frame " << index;
        }
    }
}

TEST(StampedDecoding, APacketThatNeverArrivedDropsOnlyTheFrameItCut)
{
    const auto signal = ltctest::encodeWithLibltc(48000, 25, false, 60, 1, 0, 0, 0);
    const auto all = decodeWithStamps(signal.samples, 48000, 0);
    const auto cut = decodeWithStamps(signal.samples, 48000, 0, 50);
    ASSERT_GE(all.size(), 58u);
    EXPECT_LT(cut.size(), all.size());
    EXPECT_GE(cut.size(), all.size() - 2 * (signal.samples.size() / 256 / 50) - 1);
    // Whatever survives is a frame of the signal with its own stamp.
    for (const Stamped &s : cut) {
        const int index = s.frame.seconds() * 25 + s.frame.frames();
        EXPECT_NEAR(double(s.startNs), index * 1920 * 1e9 / 48000, 3 * 1e9 / 48000);
    }
}

} // namespace
