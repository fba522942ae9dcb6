// Sondeo: reads SMPTE LTC from one channel of an audio input and prints one
// line per decoded frame on standard output (the protocol read by the LTC
// input plug-in). "-d" lists the input channels instead.

#include "sondeo/AudioCapture.h"
#include "sondeo/AudioDeviceList.h"
#include "sondeo/BiphaseDecoder.h"
#include "sondeo/CommandLine.h"
#include "sondeo/IntervalChannel.h"
#include "sondeo/LineWriter.h"
#include "sondeo/ParentWatch.h"
#include "sondeo/TransitionDetector.h"
#include "sondeo/capture/DeviceWatch.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr double kRequestedRate = 44100.0;
constexpr int32_t kBufferSize = 367;
constexpr int kParentPollMilliseconds = 250;
// With stamps latency costs no accuracy: ask for a long cycle (43 ms), so
// Sondeo never makes the desktop's graph run faster, and the graph may run
// slower when nothing else needs it faster.
constexpr uint32_t kStampedLatencyFrames = 2048;
constexpr uint32_t kStampedLatencyRate = 48000;
// With stamps, how long the main thread lets intervals gather: far less
// than the pipe holds, and well inside the reader's patience for a frame.
constexpr int kStampedReadMilliseconds = 80;

// What the audio thread and the main thread share; the channel is the only
// data path between them.
struct Capture
{
    IntervalChannel channel;
    TransitionDetector *detector = nullptr;
    IntervalChannel::BufferTiming timing; // audio thread only
    BiphaseDecoder *decoder = nullptr; // main thread only
    bool stamp = false;
};
Capture reading;

int listDevices()
{
    const AudioDeviceList devices;
    for (uint32_t i = 0; i < devices.count(); ++i) {
        const auto index = static_cast<int32_t>(i);
        const int32_t channels = devices.inputChannelCount(index);
        const std::optional<std::string> name = devices.deviceName(index);
        for (int32_t channel = 0; channel < channels; ++channel)
            sondeo::writeDirect(STDOUT_FILENO,
                                sondeo::deviceLine(name ? &*name : nullptr, index, channel));
    }
    return 0;
}

// A channel the device does not have cannot be captured; the line protocol
// has no message for it, so say it on standard error and wait like a failed
// start. -1 means the device itself is unknown: that is startPlayback's to report.
bool channelUsable(const sondeo::CommandLine &line)
{
    if (line.side < 0) {
        std::fprintf(stderr, "Sondeo: channel %d does not exist: channels are numbered from 0.\n",
                     line.side);
        return false;
    }
    if (line.side == 0)
        return true; // every device with inputs has a channel 0
    const int32_t channels = AudioDeviceList().inputChannelCount(line.device);
    if (channels > 0 && line.side >= channels) {
        std::fprintf(
            stderr,
            "Sondeo: device %d has %d input channel%s (0 to %d); channel %d does not exist. "
            "Run \"Sondeo -d\" to list the channels.\n",
            line.device, channels, channels == 1 ? "" : "s", channels - 1, line.side);
        return false;
    }
    return true;
}

[[noreturn]] void endTool()
{
    std::fputs("\nSondeo terminated", stderr);
    // Leave without running destructors: the capture thread may still be
    // delivering a buffer and must not meet a half torn-down process.
    std::fflush(stdout);
    std::fflush(stderr); // the audio library may have made it buffered
    _exit(0);
}

int64_t nanoseconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The frame's start on the system clock: the monotonic stamp moved by how
// far the two clocks are apart now, as the line is written.
sondeo::protocol::CaptureStamp systemClockStamp(int64_t monotonicNs)
{
    const int64_t before = nanoseconds(CLOCK_MONOTONIC);
    const int64_t real = nanoseconds(CLOCK_REALTIME);
    const int64_t after = nanoseconds(CLOCK_MONOTONIC);
    return sondeo::protocol::CaptureStamp::fromNanoseconds(monotonicNs + real
                                                           - (before + (after - before) / 2));
}

void printFrame(void *, const LtcFrame &frame)
{
    const int64_t start = reading.decoder ? reading.decoder->frameStart() : 0;
    const bool written = reading.stamp && start != 0
        ? sondeo::writeFrameLine(frame, systemClockStamp(start))
        : sondeo::writeFrameLine(frame);
    // The reader has closed the pipe. Normally the broken-pipe signal has
    // already ended the tool; when the parent left that signal ignored, end here.
    if (!written && errno == EPIPE)
        endTool();
}

// Audio thread.
void keepTiming(int64_t firstFrameNs, uint32_t rate)
{
    reading.timing = { firstFrameNs, rate };
}

void addInterval(void *, uint8_t interval)
{
    reading.channel.add(interval, reading.detector->emittingFrame());
}

int captureBuffer(uint32_t sampleCount, uint32_t stride, const float *samples)
{
    reading.channel.beginBuffer(reading.timing);
    TransitionDetector::processSamples(sampleCount, stride, samples);
    reading.channel.endBuffer();
    return 0;
}

void feedDecoder(void *context, uint8_t interval, int64_t monotonicNs)
{
    static_cast<BiphaseDecoder *>(context)->feed(interval, monotonicNs);
}

// Feeds the decoder until the interval pipe ends or the tool should end.
// Stamped lines say themselves when their frame came in, so they may wait:
// the main thread then wakes a dozen times a second instead of once per buffer.
void restBetweenReads()
{
    pollfd parent = { sondeo::ParentWatch::descriptor(), POLLIN, 0 };
    while (poll(&parent, 1, kStampedReadMilliseconds) < 0 && errno == EINTR) { }
}

void runMainLoop(IntervalChannel &channel, BiphaseDecoder &decoder, bool stamped)
{
    for (;;) {
        if (stamped)
            restBetweenReads();
        pollfd fds[2] = { { channel.readDescriptor(), POLLIN, 0 },
                          { sondeo::ParentWatch::descriptor(), POLLIN, 0 } };
        const int ready = poll(fds, 2, kParentPollMilliseconds);
        if (ready < 0 && errno != EINTR)
            return;
        if (sondeo::ParentWatch::shouldEnd())
            return;
        if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        if (channel.read(&feedDecoder, &decoder) == IntervalChannel::ReadResult::Ended)
            return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const sondeo::CommandLine line = sondeo::scanArguments(argc, argv);
    switch (line.action) {
    case sondeo::Action::Help:
        sondeo::writeDirect(STDOUT_FILENO, sondeo::versionLine());
        sondeo::writeDirect(STDOUT_FILENO, sondeo::usageText());
        return 0;
    case sondeo::Action::Version:
        sondeo::writeDirect(STDOUT_FILENO, sondeo::versionLine());
        return 0;
    case sondeo::Action::ListDevices:
        return listDevices();
    case sondeo::Action::WatchDevices:
        return sondeo::watchDevices();
    case sondeo::Action::Capture:
        break;
    }

    // Before any audio thread exists, so they all inherit the signal mask.
    const bool parentPresent = sondeo::ParentWatch::begin();

    if (!reading.channel.open()) {
        std::perror("Sondeo: cannot create the interval pipe");
        return 0;
    }

    BiphaseDecoder decoder(&printFrame, nullptr);
    reading.decoder = &decoder;
    reading.stamp = line.stamp;
    // The stream carries only the chosen channel: it is channel 0 of every buffer.
    TransitionDetector detector(0, &addInterval, nullptr,
                                &sondeo::ParentWatch::checkFromAudioThread);
    reading.detector = &detector;
    TransitionDetector::install(&detector);

    AudioCapture audio;
    audio.setChannel(line.side);
    audio.setTimingCallback(&keepTiming);
    audio.setExpectedNodeName(line.nodeName);
    if (line.stamp)
        audio.setLatency(kStampedLatencyFrames, kStampedLatencyRate);
    if (parentPresent && channelUsable(line)) {
        if (!audio.startPlayback(kRequestedRate, kBufferSize, line.device, &captureBuffer))
            std::fputs(sondeo::failureLine(line.device, line.side).c_str(), stdout);
        // Without frames nothing else would flush the buffer: a reader
        // waiting for frames learns now that none will come. A working
        // capture's lines still follow its first frame line.
        if (!audio.capturing())
            std::fflush(stdout);
    }

    if (parentPresent)
        runMainLoop(reading.channel, decoder, line.stamp);

    endTool();
}
