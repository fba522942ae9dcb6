#include "kairon/outputs/smallWindow.h"

#include "platform/InterfaceLoader.h"
#include "platform/UserDefaultsController.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {
const QString kTransparencyKVO = QStringLiteral("values.activeClock_transparency");

platform::UserDefaultsController &userDefaults()
{
    return platform::UserDefaultsController::sharedUserDefaultsController();
}

// "smallClock.ui" names this class for its window.
const bool registered = [] {
    platform::InterfaceLoader::registerCustomClass(
        QStringLiteral("smallWindow"), [](QWidget *parent) { return new smallWindow(parent); });
    return true;
}();
} // namespace

smallWindow::smallWindow(QWidget *parent)
    : ClockWindow(parent, QStringLiteral("smallClock_position"), Focus::Takes)
{
    userDefaults().addObserver(this, kTransparencyKVO,
                               platform::UserDefaultsController::New
                                   | platform::UserDefaultsController::Old);
    applyTransparency();
}

smallWindow::~smallWindow() = default;

void smallWindow::observeValueForKeyPath(const QString &keyPath, QObject *, const QVariantMap &,
                                         void *)
{
    if (keyPath == kTransparencyKVO)
        applyTransparency();
}

double smallWindow::opacityForSetting(const QVariant &value)
{
    bool ok = false;
    const double opacity = value.isValid() ? value.toDouble(&ok) : 0.0;
    if (!ok || std::isnan(opacity))
        return kUnsetOpacity;
    return std::clamp(opacity, 0.0, 1.0);
}

void smallWindow::applyTransparency()
{
    QColor color = palette().color(QPalette::Window);
    color.setAlphaF(float(opacityForSetting(userDefaults().valueForKeyPath(kTransparencyKVO))));
    backgroundColor_ = color;
    update();
}

void smallWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), backgroundColor_);
}
