#include "kairon/outputs/TimeWindowView.h"

#include "platform/InterfaceLoader.h"

#include <QPainter>

namespace {
// "TimeClock.ui" names this class for the plate.
const bool registered = [] {
    platform::InterfaceLoader::registerCustomClass(
        QStringLiteral("TimeWindowView"),
        [](QWidget *parent) { return new TimeWindowView(parent); });
    return true;
}();
} // namespace

TimeWindowView::TimeWindowView(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
}

QPainterPath TimeWindowView::platePath(const QSizeF &viewSize)
{
    const qreal w = viewSize.width();
    const qreal h = viewSize.height();
    // Shapes measured from the bottom edge upwards, (x, y, width, height).
    struct Shape
    {
        bool oval;
        qreal x, y, width, height;
    };
    const Shape shapes[] = {
        { true, 0, 0, 40, 40 },    { true, w - 40, 0, 40, 40 },  { false, 20, 0, w - 40, 40 },
        { true, 0, 40, 25, 25 },   { true, w - 25, 40, 25, 25 }, { false, 12.5, 40, w - 25, 25 },
        { false, 0, 20, w, 32.5 },
    };
    // United into one outline, so the overlaps are filled once and are no darker.
    QPainterPath plate;
    for (const Shape &s : shapes) {
        const QRectF rect(s.x, h - s.y - s.height, s.width, s.height);
        QPainterPath shape;
        if (s.oval)
            shape.addEllipse(rect);
        else
            shape.addRect(rect);
        plate = plate.united(shape);
    }
    return plate;
}

void TimeWindowView::resizeEvent(QResizeEvent *)
{
    plate_ = QPixmap();
}

void TimeWindowView::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    if (plate_.isNull() || plate_.devicePixelRatio() != ratio) {
        plate_ = QPixmap((QSizeF(size()) * ratio).toSize());
        plate_.setDevicePixelRatio(ratio);
        plate_.fill(Qt::transparent);
        QPainter plate(&plate_);
        plate.setRenderHint(QPainter::Antialiasing);
        plate.fillPath(platePath(size()), QColor::fromRgbF(0, 0, 0, float(kPlateAlpha)));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, plate_);
}
