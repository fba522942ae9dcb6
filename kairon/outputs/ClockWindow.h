#pragma once

#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

// A borderless window that floats above ordinary windows and that the user
// moves by dragging anywhere inside it (the small and the large clock).
// Its position is kept in the user defaults under its own key, so a clock
// comes back where the user left it.
class ClockWindow : public QWidget
{
    Q_OBJECT
public:
    enum class Focus { Takes, Refuses };
    ClockWindow(QWidget *parent, const QString &positionKey, Focus focus);

    // Where a drag puts the window's top-left corner: the cursor minus the
    // anchor, the top edge never above the top of `screen`; no other limit.
    static QPoint draggedTopLeft(QPointF cursor, QPointF anchor, const QRect &screen);

    // Moves the window to the position saved by an earlier drag, when that
    // position is still on a screen (a monitor may have gone since), else to
    // `fallback` from the top-left corner of the primary screen's free area.
    void restoreSavedPosition(QPoint fallback);
    QString positionKeyPath() const { return positionKeyPath_; }
    QPointF initialLocation() const { return initialLocation_; }

    // The setting that shows this clock. When the window manager closes the
    // window (Alt+F4, a pager's close item) the user means the clock to go,
    // so the setting is switched off: the pane shows it off and the clock
    // does not come back at the next launch.
    void setShowKeyPath(const QString &keyPath) { showKeyPath_ = keyPath; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void savePosition();

    QString positionKeyPath_;
    QString showKeyPath_;
    // Where the mouse went down, relative to the window's top-left corner.
    QPointF initialLocation_;
    bool dragging_ = false;
    bool moved_ = false;
};
