#pragma once

#include <algorithm>
#include <chrono>

// The wait before starting a child again that ended by itself: a second,
// doubling up to half a minute, so a reader that cannot run does not spin,
// and one that ran again starts the next episode from a second.
class RestartBackoff
{
public:
    static constexpr std::chrono::milliseconds kFirst { 1000 };
    static constexpr std::chrono::milliseconds kLongest { 30000 };

    // The wait before the next start; each call doubles the one after.
    std::chrono::milliseconds next()
    {
        const std::chrono::milliseconds now = delay_;
        delay_ = std::min(delay_ * 2, kLongest);
        return now;
    }
    void reset() { delay_ = kFirst; }

private:
    std::chrono::milliseconds delay_ = kFirst;
};
