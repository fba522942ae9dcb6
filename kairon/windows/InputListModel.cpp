#include "kairon/windows/InputListModel.h"

#include "kairon/core/PluginManager.h"
#include "kairon/core/fancyStrings.h"
#include "kairon/windows/mainWindow.h"
#include "orrery/TCMDTime.h"

#include <QApplication>
#include <QColor>
#include <QFontDatabase>
#include <algorithm>
#include <utility>

InputListModel::InputListModel(const mainWindow &owner)
    : owner_(owner)
{
    rows_.resize(1);
}

QFont InputListModel::nameFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(font.pointSizeF(), 9.0) + 1.0);
    font.setBold(true);
    return font;
}

QFont InputListModel::detailFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(std::max(QApplication::font().pointSizeF(), 9.0));
    font.setFixedPitch(true);
    return font;
}

AttributedText InputListModel::attributedCellText(const QString &name, const QString &time,
                                                  const QString &offset)
{
    return attributedCellText(name, time, offset, CellFormats());
}

InputListModel::CellFormats::CellFormats()
{
    name.setFont(nameFont());
    name.setForeground(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 1.0f));
    detail.setFont(detailFont());
    detail.setForeground(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f));
}

AttributedText InputListModel::attributedCellText(const QString &name, const QString &time,
                                                  const QString &offset, const CellFormats &formats)
{
    AttributedText cell;
    cell.text = QStringLiteral("%1\n%2   %3").arg(name, time, offset);

    QTextLayout::FormatRange nameRun;
    nameRun.start = 0;
    nameRun.length = int(name.size());
    nameRun.format = formats.name;

    QTextLayout::FormatRange detailRun;
    detailRun.start = int(name.size());
    detailRun.length = int(cell.text.size() - name.size());
    detailRun.format = formats.detail;

    cell.runs = { nameRun, detailRun };
    return cell;
}

const InputListModel::CellFormats &InputListModel::currentFormats()
{
    const QFont font = QApplication::font();
    if (!formats_ || font != formatsFont_) {
        formats_.emplace();
        formatsFont_ = font;
    }
    return *formats_;
}

InputListModel::Changes InputListModel::reload()
{
    const InputList inputs = AbstractPluginManager::inputPluginInstances();
    const CellFormats &formats = currentFormats();
    std::vector<Row> fresh(std::max<size_t>(inputs.size(), 1));
    for (size_t i = 0; i < inputs.size(); ++i) {
        tsyncInput &input = *inputs[i];
        Row &row = fresh[i];
        row.hasInput = true;
        row.status = input.statusLevel();
        const QString name = input.name();
        const QString time = fancyTimeString(input.myTime(), true);
        const QString offset = fancyOffsetString(input.currentTimeDelta(), owner_.offsetFraction(),
                                                 owner_.showFrames());
        row.text = attributedCellText(name, time, offset, formats);
    }

    // Rows are inserted or removed rather than the model reset, so the
    // table's selection (which the controller polls) survives a reload.
    const int oldCount = int(rows_.size());
    const int newCount = int(fresh.size());
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        rows_.resize(size_t(newCount));
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        rows_.resize(size_t(newCount));
        endInsertRows();
    }
    // Every row was read afresh, but only the cells that differ are repainted:
    // a light that stays the same is not drawn again at every tick.
    std::vector<std::pair<int, int>> changed;
    for (int i = 0; i < newCount; ++i) {
        const Row &before = rows_[size_t(i)];
        const Row &after = fresh[size_t(i)];
        const bool newRow = i >= oldCount;
        if (newRow || before.hasInput != after.hasInput || before.status != after.status)
            changed.emplace_back(i, StatusColumn);
        if (newRow || before.hasInput != after.hasInput || before.text.text != after.text.text
            || before.text.runs != after.text.runs)
            changed.emplace_back(i, TextColumn);
    }
    rows_ = std::move(fresh);
    Changes changes;
    changes.rowsChanged = newCount != oldCount;
    for (const auto &[row, column] : changed) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell);
        changes.cells.push_back(cell);
    }
    return changes;
}

int InputListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int InputListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant InputListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row &row = rows_[size_t(index.row())];
    if (index.column() == StatusColumn) {
        if (role == Qt::DecorationRole)
            return owner_.lightForStatus(row.hasInput ? row.status : kStatusNoSignal);
        return {};
    }
    if (!row.hasInput)
        return {};
    if (role == Qt::DisplayRole)
        return row.text.text;
    if (role == AttributedTextRole)
        return QVariant::fromValue(row.text);
    return {};
}

QVariant InputListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == IdentifierRole)
        return section == StatusColumn ? QStringLiteral("status") : QStringLiteral("input");
    if (role == Qt::DisplayRole)
        return section == StatusColumn ? QString() : QStringLiteral("Input");
    return {};
}

Qt::ItemFlags InputListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
