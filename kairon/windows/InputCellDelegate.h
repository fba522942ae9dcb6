#pragma once

#include "kairon/windows/InputListModel.h"
#include "kairon/windows/TextLineCache.h"

#include <map>
#include <optional>
#include <vector>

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
    // With lineCaches, each piece of text of one format is drawn through its
    // own cache, in order (the vector grows as needed).
    // The origins of the pieces drawn, in the painter's device, go to origins.
    static void paintText(QPainter *painter, const QRect &cell, const AttributedText &text,
                          const QColor &defaultColor,
                          std::vector<TextLineCache> *lineCaches = nullptr,
                          std::vector<QPointF> *origins = nullptr);

    // The part of a text cell, painted before at cell, that shows its new
    // text: the glyphs that change. None where the whole cell must be painted.
    std::optional<QRect> changedTextRect(const QModelIndex &index, const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        return nullptr;
    }

private:
    // What a text cell was last painted with. Per row: a table tick repaints
    // every row's time and offset.
    struct PaintedText
    {
        std::vector<TextLineCache> lines;
        std::vector<QPointF> origins;
        QRect cell;
    };
    mutable std::map<int, PaintedText> painted_;
};
