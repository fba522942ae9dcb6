#pragma once

#include "kairon/windows/InputListModel.h"

#include <QStyledItemDelegate>

// Paints the main window's cells: the status light centred in its column, and
// the two-line attributed text of an input.
class InputCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kLightSize = 22;
    static constexpr int kPadding = 6;
    // Tall enough for the name line and the time line.
    static int rowHeight();

    // The lines of a cell's text, left-aligned after the padding and centred
    // together in the cell's height, in the colour of their runs (of the
    // default where a run has none).
    static void paintText(QPainter *painter, const QRect &cell, const AttributedText &text,
                          const QColor &defaultColor);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        return nullptr;
    }
};
