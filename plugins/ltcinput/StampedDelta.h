#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The offset of a stamped LTC source from the system clock, smoothed over
// the recent frames: the median of the last kFrames deltas. A median, not a
// mean, so that one frame stamped late (a buffer the audio thread got late,
// a jittery converter) moves nothing, while a real change is followed
// within half the window.
class StampedDelta
{
public:
    static constexpr std::size_t kFrames = 15;

    // The delta of one frame (label time of day minus the time its first bit
    // reached the input), in nanoseconds.
    void add(int64_t deltaNs);
    // After a jump of the source: the old deltas say nothing about the new one.
    void reset() { count_ = next_ = 0; }
    bool empty() const { return count_ == 0; }
    // The median of the deltas held; 0 when empty.
    int64_t median() const;

private:
    std::array<int64_t, kFrames> deltas_ {};
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};
