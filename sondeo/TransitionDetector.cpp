#include "sondeo/TransitionDetector.h"

#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {
std::atomic<TransitionDetector *> installedDetector { nullptr };
}

TransitionDetector::TransitionDetector(int32_t side, ByteSink sink, void *context,
                                       BufferCheck check)
    : side_(side)
    , sink_(sink)
    , context_(context)
    , check_(check)
{
}

void TransitionDetector::writeToDescriptor(void *fdPointer, uint8_t interval)
{
    const int fd = *static_cast<const int *>(fdPointer);
    while (write(fd, &interval, 1) < 0 && errno == EINTR) { }
}

int TransitionDetector::processBuffer(uint32_t sampleCount, uint32_t stride, const float *samples)
{
    if (check_ && !check_())
        return 0;
    // A channel outside the frame would silently decode a different channel
    // (or, when negative, read before the buffer): skip such buffers.
    if (stride == 0 || side_ < 0 || static_cast<uint32_t>(side_) >= stride || !samples)
        return 0;

    const auto channel = static_cast<uint32_t>(side_);
    const uint64_t frames
        = sampleCount > channel ? (uint64_t(sampleCount) - channel + stride - 1) / stride : 0;
    float gathered[kBlock];
    for (uint64_t first = 0; first < frames; first += kBlock) {
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(kBlock, frames - first));
        const float *block = samples + channel + first * stride;
        if (stride != 1) {
            for (uint32_t k = 0; k < length; ++k)
                gathered[k] = block[uint64_t(k) * stride];
            block = gathered;
        }
        processBlock(block, length, static_cast<uint32_t>(first));
    }
    return 0;
}

namespace {

// kPeakDecay to the powers 0 to kBlock: the decay over a block of that length.
constexpr auto kDecayOver = [] {
    std::array<float, TransitionDetector::kBlock + 1> powers {};
    powers[0] = 1.0f;
    for (std::size_t k = 1; k < powers.size(); ++k)
        powers[k] = powers[k - 1] * TransitionDetector::kPeakDecay;
    return powers;
}();

// One pass over a block: bit k of `up` set when sample k lies above
// `above`, of `down` when it lies below -above (a NaN lies on neither side);
// returns the largest magnitude, each counted up to full scale and NaNs for
// nothing.
float scanBlock(const float *block, uint32_t length, float above, uint32_t &up, uint32_t &down)
{
    up = down = 0;
#if defined(__SSE2__)
    if (length == TransitionDetector::kBlock) {
        const __m128 high = _mm_set1_ps(above);
        const __m128 low = _mm_set1_ps(-above);
        const __m128 signBit = _mm_set1_ps(-0.0f);
        const __m128 ceiling = _mm_set1_ps(TransitionDetector::kPeakCeiling);
        __m128 running = _mm_setzero_ps();
        for (uint32_t k = 0; k < TransitionDetector::kBlock; k += 4) {
            const __m128 s = _mm_loadu_ps(block + k);
            up |= uint32_t(_mm_movemask_ps(_mm_cmpgt_ps(s, high))) << k;
            down |= uint32_t(_mm_movemask_ps(_mm_cmplt_ps(s, low))) << k;
            // Operand order as in the scalar code: a NaN magnitude stays NaN
            // through the ceiling and then loses to the running peak.
            running = _mm_max_ps(_mm_min_ps(ceiling, _mm_andnot_ps(signBit, s)), running);
        }
        running = _mm_max_ps(running, _mm_movehl_ps(running, running));
        running = _mm_max_ss(running, _mm_shuffle_ps(running, running, 1));
        return _mm_cvtss_f32(running);
    }
#endif
    float peak = 0.0f;
    for (uint32_t k = 0; k < length; ++k) {
        const float s = block[k];
        up |= uint32_t(s > above) << k;
        down |= uint32_t(s < -above) << k;
        const float magnitude = std::min(s < 0.0f ? -s : s, TransitionDetector::kPeakCeiling);
        peak = magnitude > peak ? magnitude : peak;
    }
    return peak;
}

} // namespace

void TransitionDetector::processBlock(const float *block, uint32_t length, uint32_t frame)
{
    const float upper = std::max(kThresholdFloor, peak_ * kHysteresisFraction);
    uint32_t up, down;
    const float highest = scanBlock(block, length, upper, up, down);

    uint32_t at = 0; // the next sample to look at
    while (at < length) {
        // The next sample that crosses towards the other side, if any.
        const uint32_t awaited = (polarity_ ? down : up) >> at;
        const uint32_t next = awaited ? at + uint32_t(__builtin_ctz(awaited)) : length;
        // Silence: the sample at which the count would pass the limit comes first.
        const int64_t silenceAt = int64_t(at) + (kSilenceLimit - samplesSinceTransition_);
        if (silenceAt < int64_t(next)) {
            samplesSinceTransition_ = kSilenceLimit + 1;
            if (!silent_)
                emit(samplesSinceTransition_, frame + uint32_t(silenceAt));
            silent_ = 1;
            samplesSinceTransition_ = 0;
            at = uint32_t(silenceAt) + 1;
            continue;
        }
        if (next == length) {
            samplesSinceTransition_ += int32_t(length - at);
            break;
        }
        samplesSinceTransition_ += int32_t(next - at + 1);
        emit(samplesSinceTransition_, frame + next);
        samplesSinceTransition_ = 0;
        polarity_ = polarity_ ? 0 : 1;
        silent_ = 0;
        at = next + 1;
    }

    peak_ = highest > peak_ ? highest : peak_ * kDecayOver[length];
    if (peak_ < 1e-6f)
        peak_ = 0.0f; // no denormals during long silence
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
