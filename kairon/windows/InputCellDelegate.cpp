#include "kairon/windows/InputCellDelegate.h"

#include "kairon/windows/InputListModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

void layOut(QTextDocument &document, const AttributedText &cell)
{
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    for (const QTextLayout::FormatRange &run : cell.runs)
        cursor.insertText(cell.text.mid(run.start, run.length), run.format);
}

// Whether two cells differ only in the text of their second run, which
// starts with the line break.
bool onlyDetailDiffers(const AttributedText &a, const AttributedText &b)
{
    if (a.runs.size() != 2 || b.runs.size() != 2)
        return false;
    const QTextLayout::FormatRange &nameA = a.runs[0], &nameB = b.runs[0];
    const QTextLayout::FormatRange &detailA = a.runs[1], &detailB = b.runs[1];
    return nameA.start == 0 && nameB.start == 0 && nameA.length == nameB.length
        && detailA.start == nameA.length && detailB.start == nameB.length
        && detailA.start + detailA.length == a.text.size()
        && detailB.start + detailB.length == b.text.size() && detailB.length > 0
        && b.text.at(detailB.start) == QLatin1Char('\n') && nameA.format == nameB.format
        && detailA.format == detailB.format
        && QStringView(a.text).left(detailA.start + 1)
        == QStringView(b.text).left(detailB.start + 1);
}

} // namespace

QTextDocument &InputCellDelegate::documentFor(int row, const AttributedText &text) const
{
    if (row < 0)
        row = 0;
    if (cells_.size() <= size_t(row))
        cells_.resize(size_t(row) + 1);
    CachedCell &cell = cells_[size_t(row)];
    if (cell.document && cell.text.text == text.text && cell.text.runs == text.runs)
        return *cell.document;
    if (cell.document && onlyDetailDiffers(cell.text, text)) {
        // The second block holds the line after the break: replace its text.
        QTextCursor cursor(cell.document.get());
        cursor.setPosition(cell.document->lastBlock().position());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        const QTextLayout::FormatRange &detail = text.runs[1];
        cursor.insertText(text.text.mid(detail.start + 1, detail.length - 1), detail.format);
    } else {
        cell.document = std::make_unique<QTextDocument>();
        // Edits are never undone; an undo history would only grow.
        cell.document->setUndoRedoEnabled(false);
        layOut(*cell.document, text);
    }
    cell.text = text;
    return *cell.document;
}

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
            QTextDocument &document = documentFor(index.row(), value.value<AttributedText>());
            const QSizeF size = document.size();
            const qreal top = option.rect.top()
                + std::max<qreal>(0, (option.rect.height() - size.height()) / 2);
            painter->translate(option.rect.left() + kPadding, top);
            painter->setClipRect(
                QRectF(0, 0, option.rect.width() - kPadding, option.rect.height()));
            document.drawContents(painter);
        }
    }
    painter->restore();
}

QSize InputCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() == InputListModel::StatusColumn)
        return QSize(kLightSize + 2 * kPadding, rowHeight());
    const QVariant value = index.data(InputListModel::AttributedTextRole);
    if (!value.canConvert<AttributedText>())
        return QSize(0, rowHeight());
    const QTextDocument &document = documentFor(index.row(), value.value<AttributedText>());
    return QSize(int(document.idealWidth()) + 2 * kPadding, rowHeight());
}
