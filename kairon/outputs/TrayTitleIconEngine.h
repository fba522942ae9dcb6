#pragma once

#include <QIconEngine>
#include <QString>
#include <QStringList>

// Draws a tray item's title into its icon at whatever size the tray asks
// for, so the title is readable on the panel and not only in a tooltip. A
// time "HH:MM:SS.FF" is laid out in the arrangement that gives the largest
// digits for the slot: one line in a wide slot, two lines ("HH:MM" over
// "SS.FF") or a two-by-two grid of two-digit fields in a square one. White
// digits on a dark badge of their own read on light and dark panels alike.
class TrayTitleIconEngine : public QIconEngine
{
public:
    explicit TrayTitleIconEngine(QString title);

    // The lines the title is drawn in within a slot of this size.
    static QStringList layoutFor(const QString &title, const QSizeF &slot);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override { return QStringLiteral("TrayTitleIconEngine"); }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;

private:
    QString title_;
};
