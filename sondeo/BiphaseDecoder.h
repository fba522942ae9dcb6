#pragma once

#include "sondeo/LtcFrame.h"

#include <cstdint>

// Turns the interval bytes of the TransitionDetector into LTC frames: each
// interval is a half bit cell (short) or a whole one (long); after a forward
// sync word the next 64 data bits are assembled as biphase mark. The frame
// goes to the sink when the 29 intervals that follow are its own sync word:
// a lost or repeated audio block splices the signal, and 64 bits taken
// across a splice would otherwise come out as a plausible but wrong time.
//
// Fixed-size state, no allocation: one instance per process, fed on the
// main thread only.
class BiphaseDecoder
{
public:
    using FrameSink = void (*)(void *context, const LtcFrame &frame);

    static constexpr float kThreshold = 15.0f; // samples; below is a half cell
    static constexpr int kMinValid = 4;
    static constexpr int kMaxValid = 39;
    static constexpr int kSyncIntervals = 29; // the sync word, in intervals
    static constexpr int32_t kBreakInterval = 101;

    BiphaseDecoder(FrameSink sink, void *context);

    // One interval byte, as written by the detector (taken as signed 8-bit).
    void feed(uint8_t byte) { feed(byte, 0); }
    // The same with the time of the sample that ended the interval, in any
    // unit the caller likes; frameStart() reports it back for frames.
    void feed(uint8_t byte, int64_t at);

    // While the sink runs: the time given with the transition that began
    // the frame's first bit (the end of the sync word before it).
    int64_t frameStart() const { return emittedStart_; }

private:
    struct Entry
    {
        int32_t interval;
        int32_t isShort;
        int32_t valid;
    };

    void push(Entry e);
    bool matchesSyncWord() const;
    void assembleBit(const Entry &e);
    LtcFrame decodeFrame() const;
    int32_t field(int firstDataBit, int width) const;

    FrameSink sink_;
    void *context_;

    int32_t shortRun_ = 0;
    int32_t historyCount_ = 0;
    Entry history_[200] = {};
    int32_t bitCount_ = 0;
    int32_t bits_[100] = {};
    int32_t halfBitPending_ = 0;
    int32_t framePending_ = 0; // pendingFrame_ awaits its sync word
    LtcFrame pendingFrame_;
    int64_t lastAt_ = 0; // time of the interval being pushed
    int64_t syncEndAt_ = 0; // end of the last sync word: start of the frame being assembled
    int64_t pendingStart_ = 0; // start of pendingFrame_
    int64_t emittedStart_ = 0; // start of the frame in the sink
};
