#pragma once

#include "kairon/windows/TextLineCache.h"

#include <QFont>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <optional>

class QLabel;

// Paints a label's text in place of the label, pixel for pixel as the label
// would, through a TextLineCache: a running clock's label is repainted many
// times a second and laying its text out each time was most of the cost.
// Only plain, one-line, left-to-right, enabled labels without frame, margin,
// indent, buddy or style sheet are painted so; any other paint is left to the
// label.
class LabelTextPainter : public QObject
{
    Q_OBJECT
public:
    // Sets a label's text. Where the label is painted here and the new text
    // differs from the shown one only in digits of the same advance, only the
    // glyphs that change are repainted (and sent to the display), not the
    // whole label.
    static void setText(QLabel *label, const QString &text);

    // Watches label's paints; owned by the label.
    explicit LabelTextPainter(QLabel *label);

    // Whether the last paint of the label was done here; for tests.
    bool paintedLast() const { return paintedLast_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The part of the label that shows a change to text; none when the whole
    // label must be repainted.
    std::optional<QRect> changedRect(const QString &text) const;
    bool canPaint() const;
    bool paint();
    // Where QPainter::drawText puts the baseline of the label's text, worked
    // out again only when the rectangle, alignment, font or the text's
    // advances change. False when drawText would clip or split the text.
    bool learnOrigin(const QRect &rect, int flags, const QString &text);

    QPointer<QLabel> label_;
    TextLineCache line_;
    bool originKnown_ = false;
    QRect originRect_;
    int originFlags_ = 0;
    QFont originFont_;
    // originFont_ as a painter on the label holds it.
    QFont resolvedFont_;
    QPointF origin_;
    bool paintedLast_ = false;
};
