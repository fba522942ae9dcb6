#pragma once

#include "kairon/outputs/ClockWindow.h"
#include "platform/KeyValueObserver.h"

#include <QColor>

// The small clock's window: borderless, floating, draggable, and it may take
// keyboard focus. Its background is the standard window colour at the
// opacity the user chose (activeClock_transparency); the fields stay opaque.
class smallWindow : public ClockWindow, public platform::KeyValueObserver
{
    Q_OBJECT
public:
    // The opacity while activeClock_transparency was never set: mostly
    // opaque, so the digits stay legible over a busy desktop.
    static constexpr double kUnsetOpacity = 0.85;

    explicit smallWindow(QWidget *parent = nullptr);
    ~smallWindow() override;

    void observeValueForKeyPath(const QString &keyPath, QObject *object, const QVariantMap &change,
                                void *context) override;

    // The background opacity for a stored activeClock_transparency: 0 clear
    // to 1 opaque; unset or unreadable gives kUnsetOpacity.
    static double opacityForSetting(const QVariant &value);
    QColor backgroundColor() const { return backgroundColor_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTransparency();
    QColor backgroundColor_;
};
