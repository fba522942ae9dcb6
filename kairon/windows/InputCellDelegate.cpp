#include "kairon/windows/InputCellDelegate.h"

#include "kairon/windows/InputListModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// One run's share of a line of the cell.
struct Piece
{
    QString text;
    QFont font;
    QColor color;
};

struct Line
{
    std::vector<Piece> pieces;
    qreal ascent = 0;
    qreal descent = 0;
    // Whole pixels, as a text document lays lines out.
    qreal height() const { return std::ceil(ascent + descent); }
};

// The cell's text cut at its line breaks into pieces of one format each.
// The cells are left-aligned lines that never wrap: drawn directly, they
// need no text document, which would be laid out again at every reload.
// Without metrics, the lines have their pieces and no heights.
enum class Metrics { Measured, Skipped };
std::vector<Line> linesOf(const AttributedText &cell, const QColor &defaultColor,
                          Metrics metrics = Metrics::Measured)
{
    std::vector<Line> lines(1);
    for (const QTextLayout::FormatRange &run : cell.runs) {
        const QStringList parts = cell.text.mid(run.start, run.length).split(QLatin1Char('\n'));
        const QColor color = run.format.hasProperty(QTextFormat::ForegroundBrush)
            ? run.format.foreground().color()
            : defaultColor;
        const QFont font = run.format.font();
        const std::optional<QFontMetricsF> fontMetrics
            = metrics == Metrics::Measured ? std::optional<QFontMetricsF>(font) : std::nullopt;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                lines.emplace_back();
            Line &line = lines.back();
            // A line's height is that of its tallest font, even where the run
            // has no text on it (a line break ends the line in its format).
            if (fontMetrics) {
                line.ascent = std::max(line.ascent, fontMetrics->ascent());
                line.descent = std::max(line.descent, fontMetrics->descent());
            }
            if (!parts[i].isEmpty())
                line.pieces.push_back({ parts[i], font, color });
        }
    }
    return lines;
}

qreal heightOf(const std::vector<Line> &lines)
{
    qreal height = 0;
    for (const Line &line : lines)
        height += line.height();
    return height;
}

} // namespace

int InputCellDelegate::rowHeight()
{
    return QFontMetrics(InputListModel::nameFont()).lineSpacing()
        + QFontMetrics(InputListModel::detailFont()).lineSpacing() + 2 * kPadding;
}

void InputCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    // Rows are what one selects; a focus frame around one cell is noise.
    background.state &= ~QStyle::State_HasFocus;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (index.column() == InputListModel::StatusColumn) {
        const QPixmap light = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!light.isNull()) {
            const int side
                = std::min({ kLightSize, option.rect.width() - 2, option.rect.height() - 2 });
            QRect target(0, 0, side, side);
            target.moveCenter(option.rect.center());
            painter->drawPixmap(target, light);
        }
    } else {
        const QVariant value = index.data(InputListModel::AttributedTextRole);
        if (value.canConvert<AttributedText>()) {
            PaintedText &painted = painted_[index.row()];
            painted.origins.clear();
            painted.cell = option.rect;
            paintText(painter, option.rect, value.value<AttributedText>(),
                      option.palette.color(QPalette::Text), &painted.lines, &painted.origins);
        }
    }
    painter->restore();
}

void InputCellDelegate::paintText(QPainter *painter, const QRect &cell, const AttributedText &text,
                                  const QColor &defaultColor,
                                  std::vector<TextLineCache> *lineCaches,
                                  std::vector<QPointF> *origins)
{
    size_t pieceCount = 0;
    const std::vector<Line> lines = linesOf(text, defaultColor);
    const qreal top = cell.top() + std::max<qreal>(0, (cell.height() - heightOf(lines)) / 2);
    painter->save();
    painter->translate(cell.left() + kPadding, top);
    painter->setClipRect(QRectF(0, 0, cell.width() - kPadding, cell.height()));
    qreal y = 0;
    for (const Line &line : lines) {
        qreal x = 0;
        for (size_t i = 0; i < line.pieces.size(); ++i) {
            const Piece &piece = line.pieces[i];
            painter->setFont(piece.font);
            painter->setPen(piece.color);
            const QPointF origin(x, y + line.ascent);
            if (origins)
                origins->push_back(painter->transform().map(origin));
            if (lineCaches) {
                if (lineCaches->size() <= pieceCount)
                    lineCaches->resize(pieceCount + 1);
                (*lineCaches)[pieceCount++].draw(*painter, origin, piece.text);
            } else {
                painter->drawText(origin, piece.text);
            }
            if (i + 1 < line.pieces.size())
                x += QFontMetricsF(piece.font).horizontalAdvance(piece.text);
        }
        y += line.height();
    }
    painter->restore();
}

std::optional<QRect> InputCellDelegate::changedTextRect(const QModelIndex &index,
                                                        const QRect &cell) const
{
    const auto found = painted_.find(index.row());
    const QVariant value = index.data(InputListModel::AttributedTextRole);
    if (found == painted_.end() || found->second.cell != cell
        || !value.canConvert<AttributedText>())
        return std::nullopt;
    const PaintedText &painted = found->second;
    std::vector<const Piece *> pieces;
    const std::vector<Line> lines
        = linesOf(value.value<AttributedText>(), QColor(), Metrics::Skipped);
    for (const Line &line : lines)
        for (const Piece &piece : line.pieces)
            pieces.push_back(&piece);
    if (pieces.size() != painted.origins.size() || pieces.size() > painted.lines.size())
        return std::nullopt;
    QRectF changed;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::optional<QRectF> box
            = painted.lines[i].changedBox(pieces[i]->text, pieces[i]->font);
        if (!box)
            return std::nullopt;
        if (!box->isEmpty())
            changed |= box->translated(painted.origins[i]);
    }
    // A pixel around for antialiasing.
    return changed.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(cell);
}

QSize InputCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() == InputListModel::StatusColumn)
        return QSize(kLightSize + 2 * kPadding, rowHeight());
    const QVariant value = index.data(InputListModel::AttributedTextRole);
    if (!value.canConvert<AttributedText>())
        return QSize(0, rowHeight());
    qreal widest = 0;
    for (const Line &line : linesOf(value.value<AttributedText>(), QColor())) {
        qreal width = 0;
        for (const Piece &piece : line.pieces)
            width += QFontMetricsF(piece.font).horizontalAdvance(piece.text);
        widest = std::max(widest, width);
    }
    return QSize(int(std::ceil(widest)) + 2 * kPadding, rowHeight());
}
