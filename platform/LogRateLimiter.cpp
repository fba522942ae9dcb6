#include "platform/LogRateLimiter.h"

#include <utility>

namespace platform {

LogRateLimiter::LogRateLimiter(Clock::duration interval, std::function<Clock::time_point()> now)
    : interval_(interval)
    , now_(std::move(now))
{
}

bool LogRateLimiter::log(LogPriority priority, const QString &message)
{
    QString line;
    {
        std::lock_guard lock(mutex_);
        const Clock::time_point now = now_();
        // Lines seen long ago are forgotten, so texts with changing numbers
        // do not pile up.
        for (auto it = seen_.begin(); it != seen_.end();) {
            if (now - it->last >= interval_ && it->suppressed == 0)
                it = seen_.erase(it);
            else
                ++it;
        }
        auto it = seen_.find(message);
        if (it != seen_.end() && now - it->last < interval_) {
            ++it->suppressed;
            return false;
        }
        const int suppressed = it == seen_.end() ? 0 : it->suppressed;
        seen_.insert(message, Seen { now, 0 });
        line = suppressed == 0 ? message
                               : QStringLiteral("%1 (and %2 more times since it was last logged)")
                                     .arg(message)
                                     .arg(suppressed);
    }
    systemLog(priority, line);
    return true;
}

} // namespace platform
