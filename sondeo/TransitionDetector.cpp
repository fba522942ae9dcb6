#include "sondeo/TransitionDetector.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {
std::atomic<TransitionDetector *> installedDetector{nullptr};
}

TransitionDetector::TransitionDetector(int32_t side, ByteSink sink, void *context, BufferCheck check)
    : side_(side), sink_(sink), context_(context), check_(check)
{
}

void TransitionDetector::writeToDescriptor(void *fdPointer, uint8_t interval)
{
    const int fd = *static_cast<const int *>(fdPointer);
    while (write(fd, &interval, 1) < 0 && errno == EINTR) {
    }
}

int TransitionDetector::processBuffer(uint32_t sampleCount, uint32_t stride, const float *samples)
{
    if (check_ && !check_())
        return 0;
    // A channel outside the frame would silently decode a different channel
    // (or, when negative, read before the buffer): skip such buffers.
    if (stride == 0 || side_ < 0 || static_cast<uint32_t>(side_) >= stride || !samples)
        return 0;

    // The state lives in registers for the loop: the sink is an opaque call,
    // and members written through `this` would be stored and reloaded at
    // every sample, in the chain that carries the peak from one to the next.
    int32_t polarity = polarity_;
    int32_t count = samplesSinceTransition_;
    int32_t silent = silent_;
    float peak = peak_;
    const auto emitHere = [&](uint32_t frame) {
        polarity_ = polarity;
        samplesSinceTransition_ = count;
        silent_ = silent;
        peak_ = peak;
        emit(count, frame);
    };

    // 64-bit index: the step past the last frame must not wrap around.
    uint32_t frame = 0;
    for (uint64_t i = static_cast<uint32_t>(side_); i < sampleCount; i += stride, ++frame) {
        const float s = samples[i];
        const float magnitude = std::min(s < 0.0f ? -s : s, kPeakCeiling);
        peak = magnitude > peak ? magnitude : peak * kPeakDecay;
        if (peak < 1e-6f)
            peak = 0.0f; // no denormals during long silence
        const float upper = std::max(kThresholdFloor, peak * kHysteresisFraction);
        ++count;
        // Rising past the upper threshold from below, or falling past the
        // lower one from above: a transition.
        if (polarity ? s < -upper : s > upper) {
            emitHere(frame);
            count = 0;
            polarity = polarity ? 0 : 1;
            silent = 0;
        } else if (count > kSilenceLimit) {
            if (!silent)
                emitHere(frame);
            silent = 1;
            count = 0;
        }
    }
    polarity_ = polarity;
    samplesSinceTransition_ = count;
    silent_ = silent;
    peak_ = peak;
    return 0;
}

void TransitionDetector::install(TransitionDetector *detector)
{
    installedDetector.store(detector, std::memory_order_release);
}

int TransitionDetector::processSamples(uint32_t sampleCount, uint32_t stride, const float *samples)
{
    TransitionDetector *detector = installedDetector.load(std::memory_order_acquire);
    if (detector)
        detector->processBuffer(sampleCount, stride, samples);
    return 0;
}
