#include "kairon/outputs/ClockWindow.h"

#include "platform/UserDefaultsController.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {
platform::UserDefaultsController &userDefaults()
{
    return platform::UserDefaultsController::sharedUserDefaultsController();
}
} // namespace

ClockWindow::ClockWindow(QWidget *parent, const QString &positionKey, Focus focus)
    : QWidget(parent)
    , positionKeyPath_(QStringLiteral("values.") + positionKey)
{
    // A tool window: no task-bar entry, and closing it does not quit Kairon.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (focus == Focus::Refuses) {
        flags |= Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    setWindowFlags(flags);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(1.0);
}

QPoint ClockWindow::draggedTopLeft(QPointF cursor, QPointF anchor, const QRect &screen)
{
    QPointF topLeft = cursor - anchor;
    if (!screen.isNull() && topLeft.y() < screen.top())
        topLeft.setY(screen.top());
    return topLeft.toPoint();
}

void ClockWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    initialLocation_ = event->globalPosition() - QPointF(frameGeometry().topLeft());
    dragging_ = true;
    moved_ = false;
    event->accept();
}

void ClockWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_ || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    // The pointer now, not where this (possibly stale) event saw it, so the
    // window does not lag behind a fast drag.
    const QPoint cursor = QCursor::pos();
    // The screen the clock is being dragged on: the one under the grabbed point.
    QScreen *screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = this->screen();
    const QPoint topLeft
        = draggedTopLeft(cursor, initialLocation_, screen ? screen->geometry() : QRect());
    if (topLeft != frameGeometry().topLeft()) {
        move(topLeft);
        moved_ = true;
    }
    event->accept();
}

void ClockWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !dragging_)
        return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    if (moved_)
        savePosition();
    event->accept();
}

void ClockWindow::closeEvent(QCloseEvent *event)
{
    // Only a close from outside is spontaneous: the controllers' stop and
    // the application's end close their windows themselves. Switched off
    // after the close, so the controller's stop does not close the window
    // again from inside its close.
    if (event->spontaneous() && !showKeyPath_.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [keyPath = showKeyPath_] { userDefaults().setValueForKeyPath(false, keyPath); },
            Qt::QueuedConnection);
    }
    QWidget::closeEvent(event);
}

void ClockWindow::savePosition()
{
    userDefaults().setValueForKeyPath(QVariant(frameGeometry().topLeft()), positionKeyPath_);
}

void ClockWindow::restoreSavedPosition(QPoint fallback)
{
    if (QScreen *primary = QGuiApplication::primaryScreen())
        fallback += primary->availableGeometry().topLeft();
    const QVariant saved = userDefaults().valueForKeyPath(positionKeyPath_);
    if (saved.typeId() != QMetaType::QPoint)
        return move(fallback);
    const QPoint topLeft = saved.toPoint();
    // Enough of the window to grab it again must lie on some screen.
    const QRect window(topLeft, size());
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect visible = screen->geometry().intersected(window);
        if (visible.width() >= qMin(width(), 20) && visible.height() >= qMin(height(), 10)) {
            move(topLeft);
            return;
        }
    }
    move(fallback);
}
