#pragma once

#include <cstddef>
#include <cstdint>
#include <limits.h>

// Carries the detector's interval bytes from the audio thread to the main
// thread through a pipe inside the process: one packet per captured buffer,
// written with one non-blocking write, instead of one blocking write per
// transition. Each interval travels with the frame of its buffer that ended
// it, and each packet with the buffer's timing, so the main thread knows
// when every transition reached the input.
class IntervalChannel
{
public:
    // When the first frame of a buffer reached the input, on the monotonic
    // clock, and the buffer's sample rate. A rate of 0 means no timing.
    struct BufferTiming
    {
        int64_t firstFrameNs = 0;
        uint32_t rate = 0;
    };

    // The interval that stands for audio the main thread never saw: the
    // detector's silence byte, which makes the decoder start over.
    static constexpr uint8_t kBreakInterval = 101;

    IntervalChannel();
    ~IntervalChannel();
    IntervalChannel(const IntervalChannel &) = delete;
    IntervalChannel &operator=(const IntervalChannel &) = delete;

    // False (errno set) when the pipe cannot be made.
    bool open();
    int readDescriptor() const { return fds_[0]; }

    // Audio thread: no allocation, no lock, no blocking.
    void beginBuffer(const BufferTiming &timing);
    void add(uint8_t interval, uint32_t frame);
    void endBuffer();

    enum class ReadResult { Data, Nothing, Ended };
    // Main thread: one read, then every complete packet's intervals in
    // order, each with the monotonic time of the frame that ended it (0
    // without timing).
    using IntervalHandler = void (*)(void *context, uint8_t interval, int64_t monotonicNs);
    ReadResult read(IntervalHandler handler, void *context);

private:
    struct Header
    {
        uint32_t count;
        uint32_t flags;
        int64_t firstFrameNs;
        uint32_t rate;
        uint32_t reserved;
    };
    static constexpr uint32_t kLostBefore = 1; // a packet before this one could not be written
    static constexpr std::size_t kEntrySize = 1 + sizeof(uint32_t);
    // A write of at most PIPE_BUF bytes is all or nothing.
    static constexpr std::size_t kMaxEntries = (PIPE_BUF - sizeof(Header)) / kEntrySize;

    void flush();
    void deliver(const unsigned char *packet, IntervalHandler handler, void *context) const;

    int fds_[2] = { -1, -1 };
    // Audio thread.
    BufferTiming timing_;
    uint32_t count_ = 0;
    bool lost_ = false;
    uint8_t intervals_[kMaxEntries] = {};
    uint32_t frames_[kMaxEntries] = {};
    unsigned char out_[PIPE_BUF] = {};
    // Main thread: a packet may arrive in pieces.
    unsigned char in_[2 * PIPE_BUF] = {};
    std::size_t inUsed_ = 0;
};
