#pragma once

#include "tools/ltcsource/SignalSource.h"

#include <memory>
#include <vector>

struct LTCEncoder;

// LTC of the local time of day plus an offset, produced by libltc's encoder.
// Time advances with the samples handed out (the audio clock); after a stall
// of the graph (nothing pulled the node) it jumps back to the wall clock.
class LtcSignal : public SignalSource
{
public:
    struct Settings
    {
        double fps = 25.0; // 24, 25, 29.97 (drop-frame) or 30
        double offsetSeconds = 0.0; // added to the local time of day
        double levelDbfs = -12.0;
        uint32_t rate = 48000;
        uint32_t channels = 1;
        uint32_t ltcChannel = 0;
        bool toneOnOtherChannels = false; // else silence
        bool ltcOnEveryChannel = false; // the same LTC on every channel
        uint32_t userBits = 0;
    };

    explicit LtcSignal(const Settings &settings);
    ~LtcSignal() override;
    LtcSignal(const LtcSignal &) = delete;
    LtcSignal &operator=(const LtcSignal &) = delete;

    uint32_t rate() const override { return settings_.rate; }
    uint32_t channels() const override { return settings_.channels; }
    size_t fill(float *out, size_t frames) override;
    void skip(size_t frames) override;
    void dueAt(double systemSeconds) override;

    // A drift between the signal and the graph's timing up to this is
    // left alone: the cycle times jitter by a few samples.
    static constexpr double kToleranceSeconds = 0.0002;

private:
    void syncTo(double systemSeconds);
    void encodeNextFrame();

    Settings settings_;
    struct EncoderDeleter
    {
        void operator()(LTCEncoder *e) const;
    };
    std::unique_ptr<LTCEncoder, EncoderDeleter> encoder_;
    std::vector<unsigned char> frameSamples_;
    size_t frameLength_ = 0;
    size_t framePosition_ = 0;
    float gain_ = 0.0f;
    double tonePhase_ = 0.0;
    // System-clock time at which the first handed-out sample was due, and
    // how many signal frames have been handed out since: the signal's own
    // clock, compared with the graph's timing before each buffer.
    double systemStart_ = 0.0;
    uint64_t framesOut_ = 0;
    size_t holdFrames_ = 0; // frames to repeat: the signal ran ahead
    float lastLtc_ = 0.0f;
    bool synced_ = false;
    bool timed_ = false;
};
