#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <array>
#include <optional>

class QPainter;

// Draws one line of text exactly as QPainter::drawText(origin, text) would,
// without laying the text out again when it differs from the last one drawn
// only in digits of the same advance: the clocks' times and offsets, many
// times a second. Shaping a short time is most of the cost of repainting it;
// here a new time costs a table lookup per changed digit.
//
// Text that cannot be drawn so (another font or length, a character outside
// printable ASCII, a glyph missing from the font, a ligature) is drawn by
// QPainter and its layout kept for the next time.
class TextLineCache
{
public:
    // Draws text in the painter's font and pen, its baseline starting at origin.
    void draw(QPainter &painter, const QPointF &origin, const QString &text);

    // Whether the last draw reused the kept layout; for tests.
    bool lastDrawReused() const { return lastDrawReused_; }

    // Whether text would be drawn from the layout kept for font.
    bool reuses(const QString &text, const QFont &font) const;

    // Where, relative to the origin, drawing text instead of the last text
    // changes pixels: the boxes of the glyphs that differ, before and after.
    // None when text would not be drawn from the kept layout.
    std::optional<QRectF> changedBox(const QString &text, const QFont &font) const;

private:
    void learn(const QPainter &painter, const QString &text);
    // The glyphs of text in the kept font, or none when one is missing.
    QList<quint32> glyphsOf(const QString &text) const;
    // The kept glyphs with the digits text changes put in, for a text that
    // reuses the layout; none where a new digit's glyph is missing or its
    // advance differs from the glyph it replaces.
    std::optional<QList<quint32>> glyphsAfterDigitChange(const QString &text) const;

    bool valid_ = false;
    QFont font_;
    QString text_;
    QRawFont rawFont_;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
    QList<QPointF> advances_;
    // Looked up once per layout: a new time changes only digits.
    std::array<quint32, 10> digitGlyphs_ {};
    std::array<QPointF, 10> digitAdvances_ {};
    std::array<QRectF, 10> digitBoxes_ {};
    bool lastDrawReused_ = false;
};
