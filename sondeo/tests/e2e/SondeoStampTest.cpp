// "Sondeo -t" against a private PipeWire: every frame line carries the time
// its first bit came in, and that time is the source's own for the frame.
#include "sondeo/protocol/LineProtocol.h"
#include "sondeo/tests/e2e/FrameLines.h"
#include "tools/testsupport/LtcSourceProcess.h"
#include "tools/testsupport/PrivatePipeWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace testsupport;
using namespace std::chrono;
namespace protocol = sondeo::protocol;

namespace {

std::string sondeoPath()
{
    return buildTreePath("lib/kairon/PlugIns/LtcInput.plugin/Resources/Sondeo");
}

// Seconds of the day at which a label began, as ltcsource sets them:
// drop-frame labels meet the clock at every ten-minute mark.
double labelSecondsOfDay(const FrameLine &f, bool dropFrame, int nominal)
{
    if (!dropFrame)
        return f.hours * 3600.0 + f.minutes * 60.0 + f.seconds + double(f.frames) / nominal;
    const long count = f.frameNumber(30);
    return double(count / 17982) * 600.0 + double(count % 17982) * 1001.0 / 30000.0;
}

double localSecondsOfDay(const protocol::CaptureStamp &stamp)
{
    const time_t seconds = time_t(stamp.seconds);
    tm local {};
    localtime_r(&seconds, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + stamp.nanoseconds / 1e9;
}

struct StampCase
{
    const char *name;
    const char *fps;
    bool dropFrame;
    int nominal;
};

class SondeoStamps : public ::testing::TestWithParam<StampCase>
{
};

TEST_P(SondeoStamps, EachFrameCarriesTheTimeItsFirstBitCameIn)
{
    const StampCase c = GetParam();
    PrivatePipeWire pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    const double offset = 1.5;
    LtcSourceProcess source(pipewire, { "--fps", c.fps, "--offset", "1.5" });
    ASSERT_TRUE(source.ready()) << source.error();

    auto sondeo = pipewire.start({ sondeoPath(), "-t", "0", "0" });
    std::vector<double> errors;
    const auto deadline = steady_clock::now() + seconds(30);
    while (errors.size() < 50 && steady_clock::now() < deadline) {
        const auto line
            = sondeo->readLine(duration_cast<milliseconds>(deadline - steady_clock::now()));
        if (!line)
            break;
        const protocol::LineKind kind = protocol::classify(*line);
        if (kind == protocol::LineKind::Diagnostic)
            continue;
        ASSERT_EQ(kind, protocol::LineKind::StampedFrame) << *line;
        const auto frame = FrameLine::parse(line->substr(0, 36));
        ASSERT_TRUE(frame) << *line;
        const double error = labelSecondsOfDay(*frame, c.dropFrame, c.nominal) - offset
            - localSecondsOfDay(*protocol::parseStamp(*line));
        errors.push_back(std::remainder(error, 86400.0));
    }
    ASSERT_GE(errors.size(), 50u) << sondeo->errorText();
    // Within a frame for every line on a loaded machine; the median far closer
    // (the benchmark measures how close).
    std::sort(errors.begin(), errors.end(),
              [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_LT(std::fabs(errors[errors.size() / 2]), 0.002) << "median error";
    EXPECT_LT(std::fabs(errors.back()), 1.0 / c.nominal) << "worst error";
}

INSTANTIATE_TEST_SUITE_P(Rates, SondeoStamps,
                         ::testing::Values(StampCase { "fps25", "25", false, 25 },
                                           StampCase { "fps2997df", "29.97", true, 30 }),
                         [](const auto &info) { return std::string(info.param.name); });

// With a session manager the manager links the stream, by channel position:
// the stream sits at the chosen port's position, so it gets that port alone.
TEST(SondeoWithSessionManager, TakesOnlyTheChosenChannel)
{
    PrivatePipeWire pipewire(PrivatePipeWire::Options { true, seconds(30) });
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    LtcSourceProcess source(
        pipewire,
        { "--name", "Stereo", "--channels", "2", "--ltc-channel", "1", "--other", "tone" });
    ASSERT_TRUE(source.ready()) << source.error();

    auto sondeo = pipewire.start({ sondeoPath(), "-t", "0", "1" });
    size_t frames = 0;
    const auto deadline = steady_clock::now() + seconds(30);
    while (frames < 10 && steady_clock::now() < deadline) {
        const auto line
            = sondeo->readLine(duration_cast<milliseconds>(deadline - steady_clock::now()));
        if (!line)
            break;
        frames += protocol::classify(*line) == protocol::LineKind::StampedFrame;
    }
    ASSERT_GE(frames, 10u) << sondeo->errorText();

    std::string links;
    int code = -1;
    ASSERT_TRUE(pipewire.run({ "/usr/bin/pw-link", "-l" }, links, code));
    EXPECT_NE(links.find("Stereo:capture_FR\n  |-> Sondeo:input_FR"), std::string::npos) << links;
    EXPECT_EQ(links.find("capture_FL"), std::string::npos) << "the left channel is linked too:\n"
                                                           << links;
}

} // namespace
