#pragma once

#include "platform/SystemLog.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

namespace platform {

// Lets each distinct line (numbers aside) through to the system log at most
// once per interval; repeats in between are counted and the count rides on the next
// line that passes. One per source of lines (an input), shared by its
// threads: a device that fails many times a second must not flood the journal.
class LogRateLimiter
{
public:
    using Clock = std::chrono::steady_clock;

    explicit LogRateLimiter(Clock::duration interval = std::chrono::seconds(1),
                            std::function<Clock::time_point()> now = &Clock::now);

    // Whether the line went out.
    bool log(LogPriority priority, const QString &message);

private:
    struct Seen
    {
        Clock::time_point last;
        int suppressed = 0;
    };

    const Clock::duration interval_;
    const std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    QHash<QString, Seen> seen_;
};

} // namespace platform
