#pragma once

#include "kairon/windows/InputListModel.h"

#include <QStyledItemDelegate>
#include <QTextDocument>
#include <memory>
#include <vector>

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

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        return nullptr;
    }

private:
    // The laid-out text of a row's cell. The table is repainted at every
    // reload, where usually only the time and offset line has changed: that
    // line is laid out again, the name line is kept.
    struct CachedCell
    {
        AttributedText text;
        std::unique_ptr<QTextDocument> document;
    };
    QTextDocument &documentFor(int row, const AttributedText &text) const;

    mutable std::vector<CachedCell> cells_;
};
