/*
 * Exposes a grid of text cells as a Qt table model. Writes go through setCell, which records the
 * span of changed rows and queues one flush on the event loop, so a long run of writes ends in a
 * single dataChanged. Row count changes are announced at once with insert and remove
 * notifications. Row 0 holds the headings and is served again as the horizontal header. Column 0
 * and row 0 take the button face colour and cannot be selected.
 */
#include "ui/GridModel.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace qs::ui {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Negative counts become zero. Growing from 3 to 5 announces rows 3..4 as inserted, shrinking from
// 5 to 2 announces rows 2..4 as removed, and an equal count announces nothing.
void GridModel::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    const int old = cells_.rowCount();
    if (rows > old) {
        beginInsertRows({}, old, rows - 1);
        cells_.setRowCount(rows);
        endInsertRows();
    } else if (rows < old) {
        beginRemoveRows({}, rows, old - 1);
        cells_.setRowCount(rows);
        endRemoveRows();
    }
}

void GridModel::setCell(int col, int row, std::string_view text)
{
    // Writes outside the grid and writes of the text already there are dropped, so they mark no
    // row dirty and queue no flush.
    if (!cells_.contains(col, row) || cells_.cell(col, row) == text)
        return;
    cells_.setCell(col, row, text);
    // dirtyFirst_ is -1 while nothing is pending. Writes to row 7 and then row 3 leave the span
    // 3..7, which goes out as one range even if the rows between did not change.
    dirtyFirst_ = dirtyFirst_ < 0 ? row : std::min(dirtyFirst_, row);
    dirtyLast_ = std::max(dirtyLast_, row);
    if (!flushQueued_) {
        flushQueued_ = true;
        // Queued, so flush runs once control returns to the event loop after the current batch of
        // writes; flushQueued_ keeps it to one pending call.
        QMetaObject::invokeMethod(this, &GridModel::flush, Qt::QueuedConnection);
    }
}

void GridModel::flush()
{
    flushQueued_ = false;
    if (dirtyFirst_ < 0)
        return;
    // Rows removed since the writes need no announcement.
    const int first = dirtyFirst_;
    // With dirty rows 3..9 and only 6 rows left, just 3..5 are announced. If every dirty row is
    // gone, first exceeds last and nothing is sent.
    const int last = std::min(dirtyLast_, cells_.rowCount() - 1);
    dirtyFirst_ = dirtyLast_ = -1;
    if (first > last)
        return;
    emit dataChanged(index(first, 0), index(last, GridData::kColumns - 1), {Qt::DisplayRole});
    // Row 0 is also the horizontal header, so a change that reaches it refreshes the header too.
    if (first == 0)
        emit headerDataChanged(Qt::Horizontal, 0, GridData::kColumns - 1);
}

// A flat table: only the invalid root index has rows.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cells_.rowCount(); }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : GridData::kColumns; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !cells_.contains(index.column(), index.row()))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(cells_.cell(index.column(), index.row()));
    // The fixed first column keeps the face colour of a heading.
    if (role == Qt::BackgroundRole && (index.column() == 0 || index.row() == 0))
        return QGuiApplication::palette().brush(QPalette::Button);
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && cells_.contains(section, 0))
        return QString::fromStdString(cells_.cell(section, 0));
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never edited; the fixed column and the heading row are never selected.
    if (index.column() == 0 || index.row() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace qs::ui
