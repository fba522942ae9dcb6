#include "kairon/outputs/TrayTitleIconEngine.h"

#include "kairon/windows/TextLineCache.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <vector>

namespace {

QFont titleFont(qreal pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(qMax(1, int(pixelSize)));
    return font;
}

qreal measuredPixelSize(const QStringList &lines, const QSizeF &slot);

struct FitKey
{
    QString shape;
    QSizeF slot;
    bool operator==(const FitKey &other) const
    {
        return slot == other.slot && shape == other.shape;
    }
};

size_t qHash(const FitKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.shape, key.slot.width(), key.slot.height());
}

// The largest pixel size at which the lines fit the slot. Digits share one
// advance width, so every time of one shape fits alike: measured once per
// shape and slot, not at every frame.
qreal fittingPixelSize(const QStringList &lines, const QSizeF &slot)
{
    if (lines.isEmpty() || slot.isEmpty())
        return 0;
    FitKey key { lines.join(QLatin1Char('\n')), slot };
    for (QChar &c : key.shape) {
        if (c.isDigit())
            c = QLatin1Char('0');
    }
    static thread_local QHash<FitKey, qreal> measured;
    if (auto it = measured.constFind(key); it != measured.constEnd())
        return *it;
    if (measured.size() > 64)
        measured.clear();
    const qreal size = measuredPixelSize(lines, slot);
    measured.insert(std::move(key), size);
    return size;
}

qreal measuredPixelSize(const QStringList &lines, const QSizeF &slot)
{
    const qreal probe = 100;
    const QFontMetricsF metrics(titleFont(probe));
    qreal widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const qreal lineHeight = metrics.capHeight() * 1.3;
    const qreal byWidth = widest > 0 ? slot.width() / widest * probe : probe;
    const qreal byHeight = slot.height() / (lineHeight * lines.size()) * probe;
    return qMin(byWidth, byHeight);
}

// A title with every digit written as 0: titles of one shape are laid out alike.
QString shapeOf(const QString &title)
{
    QString shape = title;
    for (QChar &c : shape) {
        if (c.isDigit())
            c = QLatin1Char('0');
    }
    return shape;
}

// How a title of one shape is drawn in one slot: its lines (digits as 0),
// the font that fits them, and each line's width.
struct FittedShape
{
    QStringList lines;
    qreal pixelSize = 0;
    QFont font;
    QList<qreal> widths;
    qreal capHeight = 0;
    // One per line: a new frame changes a digit or two of the same layout.
    mutable std::vector<TextLineCache> lineCaches;
};

// Worked out once per shape and slot, not at every frame: the layout, the
// font and the measuring are most of an icon's drawing.
const FittedShape &fittedShape(const QString &shape, const QSizeF &slot)
{
    static thread_local QHash<FitKey, FittedShape> fitted;
    FitKey key { shape, slot };
    if (auto it = fitted.constFind(key); it != fitted.constEnd())
        return *it;
    if (fitted.size() > 64)
        fitted.clear();
    FittedShape fit;
    fit.lines = TrayTitleIconEngine::layoutFor(shape, slot);
    fit.pixelSize = fittingPixelSize(fit.lines, slot);
    fit.font = titleFont(fit.pixelSize);
    const QFontMetricsF metrics(fit.font);
    for (const QString &line : fit.lines)
        fit.widths.append(metrics.horizontalAdvance(line));
    fit.capHeight = metrics.capHeight();
    return *fitted.insert(std::move(key), std::move(fit));
}

// The shape's lines with the title's own digits put back in order.
QStringList withDigitsOf(const QString &title, QStringList lines)
{
    qsizetype next = 0;
    for (QString &line : lines) {
        for (QChar &c : line) {
            if (c != QLatin1Char('0'))
                continue;
            while (next < title.size() && !title.at(next).isDigit())
                ++next;
            if (next < title.size())
                c = title.at(next++);
        }
    }
    return lines;
}

// A dark badge of our own, the panel may be light or dark; drawn once per
// size: a rounded shape, antialiased, at every frame was half an icon's cost.
const QPixmap &badge(const QSize &size, qreal pixelRatio)
{
    static thread_local QHash<QPair<QSize, qreal>, QPixmap> badges;
    const QPair<QSize, qreal> key(size, pixelRatio);
    if (auto it = badges.constFind(key); it != badges.constEnd())
        return *it;
    if (badges.size() > 16)
        badges.clear();
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = qMin(size.width(), size.height()) / 6.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 20, 20, 230));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return *badges.insert(key, pixmap);
}

} // namespace

TrayTitleIconEngine::TrayTitleIconEngine(QString title)
    : title_(std::move(title))
{
}

QStringList TrayTitleIconEngine::layoutFor(const QString &title, const QSizeF &slot)
{
    static const QRegularExpression timePattern(
        QStringLiteral("^(\\d{2,}):(\\d{2}):(\\d{2})(?:\\.(\\d{2,}))?$"));
    QList<QStringList> candidates { { title } };
    const auto match = timePattern.match(title);
    if (match.hasMatch()) {
        const QString h = match.captured(1), m = match.captured(2), s = match.captured(3),
                      f = match.captured(4);
        const QString second = f.isEmpty() ? s : s + QLatin1Char('.') + f;
        candidates.append({ h + QLatin1Char(':') + m, second });
        if (!f.isEmpty())
            candidates.append({ h + QLatin1Char(' ') + m, s + QLatin1Char(' ') + f });
    } else if (title.size() > 3) {
        const int half = int((title.size() + 1) / 2);
        candidates.append({ title.left(half), title.mid(half) });
    }
    QStringList best = candidates.first();
    qreal bestSize = fittingPixelSize(best, slot);
    for (const QStringList &lines : candidates) {
        const qreal size = fittingPixelSize(lines, slot);
        if (size > bestSize + 0.01) {
            best = lines;
            bestSize = size;
        }
    }
    return best;
}

void TrayTitleIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    const FittedShape &fit = fittedShape(shapeOf(title_), rect.size());
    if (fit.pixelSize < 1)
        return;
    const QStringList lines = withDigitsOf(title_, fit.lines);
    const qreal lineHeight = rect.height() / qreal(lines.size());
    painter->save();
    painter->drawPixmap(rect.topLeft(), badge(rect.size(), painter->device()->devicePixelRatioF()));
    // Drawn as text, not as outlines, so the glyphs are hinted and crisp at
    // the few pixels a tray slot has.
    painter->setFont(fit.font);
    painter->setPen(Qt::white);
    for (int i = 0; i < lines.size(); ++i) {
        const qreal x = rect.x() + (rect.width() - fit.widths[i]) / 2;
        // Digits have no descenders: centre the cap height in the line.
        const qreal baseline = rect.y() + lineHeight * i + (lineHeight + fit.capHeight) / 2;
        if (fit.lineCaches.size() < size_t(lines.size()))
            fit.lineCaches.resize(size_t(lines.size()));
        fit.lineCaches[size_t(i)].draw(*painter, QPointF(x, baseline), lines[i]);
    }
    painter->restore();
}

QPixmap TrayTitleIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(), size), mode, state);
    return pixmap;
}

QIconEngine *TrayTitleIconEngine::clone() const
{
    return new TrayTitleIconEngine(title_);
}

QList<QSize> TrayTitleIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return { QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48) };
}
