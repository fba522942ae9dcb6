#include "kairon/windows/TextLineCache.h"

#include <QPainter>
#include <QTextLayout>

namespace {

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Fonts whose lines are drawn with more than glyphs.
bool isDecorated(const QFont &font)
{
    return font.underline() || font.overline() || font.strikeOut();
}

} // namespace

QList<quint32> TextLineCache::glyphsOf(const QString &text) const
{
    QList<quint32> glyphs = rawFont_.glyphIndexesForString(text);
    if (glyphs.size() != text.size() || glyphs.contains(0u))
        return {};
    return glyphs;
}

std::optional<QList<quint32>> TextLineCache::glyphsAfterDigitChange(const QString &text) const
{
    QList<quint32> glyphs = glyphs_;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar now = text.at(i);
        if (now == text_.at(i))
            continue;
        if (!isAsciiDigit(now) || !isAsciiDigit(text_.at(i)))
            return std::nullopt;
        const auto digit = size_t(now.unicode() - u'0');
        // Digits of one font share one advance in nearly every font; where
        // they do not, the positions kept would be wrong for this text.
        if (digitGlyphs_[digit] == 0 || digitAdvances_[digit] != advances_.at(i))
            return std::nullopt;
        glyphs[i] = digitGlyphs_[digit];
    }
    return glyphs;
}

bool TextLineCache::reuses(const QString &text, const QFont &font) const
{
    if (!valid_ || text.size() != text_.size() || font != font_)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar now = text.at(i), before = text_.at(i);
        if (now != before && !(isAsciiDigit(now) && isAsciiDigit(before)))
            return false;
    }
    return true;
}

std::optional<QRectF> TextLineCache::changedBox(const QString &text, const QFont &font) const
{
    if (!reuses(text, font))
        return std::nullopt;
    const std::optional<QList<quint32>> found = glyphsAfterDigitChange(text);
    if (!found)
        return std::nullopt;
    const QList<quint32> &glyphs = *found;
    QRectF box;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (glyphs.at(i) == glyphs_.at(i))
            continue;
        // Only digits change: both are digits.
        const auto before = size_t(text_.at(i).unicode() - u'0');
        const auto after = size_t(text.at(i).unicode() - u'0');
        box |= digitBoxes_[before].translated(positions_.at(i));
        box |= digitBoxes_[after].translated(positions_.at(i));
    }
    return box;
}

void TextLineCache::draw(QPainter &painter, const QPointF &origin, const QString &text)
{
    lastDrawReused_ = false;
    if (reuses(text, painter.font())) {
        const std::optional<QList<quint32>> found = glyphsAfterDigitChange(text);
        if (found) {
            const QList<quint32> &glyphs = *found;
            QGlyphRun run;
            run.setRawFont(rawFont_);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions_);
            painter.drawGlyphRun(origin, run);
            glyphs_ = glyphs;
            text_ = text;
            lastDrawReused_ = true;
            return;
        }
    }
    painter.drawText(origin, text);
    learn(painter, text);
}

void TextLineCache::learn(const QPainter &painter, const QString &text)
{
    valid_ = false;
    const QFont &font = painter.font();
    if (text.isEmpty() || !isPlainAscii(text) || isDecorated(font)
        || painter.layoutDirection() != Qt::LeftToRight)
        return;
    // The layout QPainter::drawText makes: the same font resolved for the
    // same device, one line, its baseline at the origin.
    QTextLayout layout(text, font, painter.device());
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return;
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return;
    const QGlyphRun &run = runs.first();
    if (run.glyphIndexes().size() != text.size() || run.glyphIndexes().contains(0u))
        return;
    rawFont_ = run.rawFont();
    glyphs_ = run.glyphIndexes();
    if (glyphsOf(text) != glyphs_)
        return;
    positions_ = run.positions();
    const QPointF baseline(line.x(), line.y() + line.ascent());
    for (QPointF &position : positions_)
        position -= baseline;
    advances_ = rawFont_.advancesForGlyphIndexes(glyphs_);
    const QList<quint32> digitGlyphs = rawFont_.glyphIndexesForString(QStringLiteral("0123456789"));
    if (digitGlyphs.size() != qsizetype(digitGlyphs_.size()))
        return;
    const QList<QPointF> digitAdvances = rawFont_.advancesForGlyphIndexes(digitGlyphs);
    for (size_t d = 0; d < digitGlyphs_.size(); ++d) {
        digitGlyphs_[d] = digitGlyphs.at(qsizetype(d));
        digitAdvances_[d] = digitAdvances.at(qsizetype(d));
        digitBoxes_[d] = rawFont_.boundingRect(digitGlyphs_[d]);
    }
    font_ = font;
    text_ = text;
    valid_ = true;
}
