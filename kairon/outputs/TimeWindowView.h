#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

// The large clock's translucent dark plate: as wide as the view, 65 high,
// standing on the view's bottom edge, its lower corners rounded with radius
// 20 and its upper corners with 12.5. Nothing is drawn above it.
class TimeWindowView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kPlateHeight = 65;
    static constexpr qreal kPlateAlpha = 0.666;

    explicit TimeWindowView(QWidget *parent = nullptr);
    // The plate's outline for a view of this size, in the view's coordinates.
    static QPainterPath platePath(const QSizeF &viewSize);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The plate drawn once per size: the frames field beside it changes at
    // every tick, and a blit is far cheaper than filling the curves again.
    QPixmap plate_;
};
