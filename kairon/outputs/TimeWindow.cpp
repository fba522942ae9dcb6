#include "kairon/outputs/TimeWindow.h"

#include "platform/InterfaceLoader.h"

namespace {
// "TimeClock.ui" names this class for its window.
const bool registered = [] {
    platform::InterfaceLoader::registerCustomClass(
        QStringLiteral("TimeWindow"), [](QWidget *parent) { return new TimeWindow(parent); });
    return true;
}();
} // namespace

TimeWindow::TimeWindow(QWidget *parent)
    : ClockWindow(parent, QStringLiteral("largeclock_position"), Focus::Refuses)
{
}
