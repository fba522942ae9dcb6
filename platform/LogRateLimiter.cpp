#include "platform/LogRateLimiter.h"

#include <utility>

namespace platform {

namespace {

// Lines that differ only in their numbers (a descriptor, a child's id) are
// the same line for the limit.
QString shapeOf(const QString &message)
{
    QString shape;
    shape.reserve(message.size());
    for (const QChar c : message) {
        if (!c.isDigit())
            shape.append(c);
        else if (shape.isEmpty() || shape.back() != u'#')
            shape.append(u'#');
    }
    return shape;
}

} // namespace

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
        const QString shape = shapeOf(message);
        auto it = seen_.find(shape);
        if (it != seen_.end() && now - it->last < interval_) {
            ++it->suppressed;
            return false;
        }
        const int suppressed = it == seen_.end() ? 0 : it->suppressed;
        seen_.insert(shape, Seen { now, 0 });
        line = suppressed == 0 ? message
                               : QStringLiteral("%1 (and %2 more times since it was last logged)")
                                     .arg(message)
                                     .arg(suppressed);
    }
    systemLog(priority, line);
    return true;
}

} // namespace platform
