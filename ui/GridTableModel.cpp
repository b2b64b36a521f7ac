/*
 * Backs a grid view with a GridCells store. Cell writes coalesce into one queued dataChanged over
 * the span of changed rows, while row count changes are announced at once. Marks are a map from
 * row to tooltip held beside the cells. They answer the background, foreground and tooltip roles
 * of their rows, and setMarks announces the range covering both the old marks and the new. Row 0
 * is the heading row, served again as the horizontal header; it and column 0 take the button
 * colour and are never selectable.
 */
#include "ui/GridTableModel.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <utility>

namespace qs::ui {

GridTableModel::GridTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Negative counts become zero. Growing from 3 to 5 announces rows 3..4 as inserted, shrinking from
// 5 to 2 announces rows 2..4 as removed, and an equal count announces nothing.
void GridTableModel::setRowCount(int rows)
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

void GridTableModel::setCell(int col, int row, std::string_view text)
{
    // Writes outside the grid and writes of the text already there are dropped, so they neither
    // mark rows dirty nor queue a flush.
    if (!cells_.contains(col, row) || cells_.cell(col, row) == text)
        return;
    cells_.setCell(col, row, text);
    // dirtyFirst_ is -1 while nothing is pending. Writes to row 7 and then row 3 leave the span
    // 3..7, announced as one range.
    dirtyFirst_ = dirtyFirst_ < 0 ? row : std::min(dirtyFirst_, row);
    dirtyLast_ = std::max(dirtyLast_, row);
    if (!flushQueued_) {
        flushQueued_ = true;
        // Queued, so flush runs after the current batch of writes returns to the event loop;
        // flushQueued_ keeps it to one pending call.
        QMetaObject::invokeMethod(this, &GridTableModel::flush, Qt::QueuedConnection);
    }
}

void GridTableModel::flush()
{
    flushQueued_ = false;
    if (dirtyFirst_ < 0)
        return;
    // Rows removed since the writes need no announcement.
    const int first = dirtyFirst_;
    // With dirty rows 3..9 and 6 rows left, only 3..5 are announced. If every dirty row is gone,
    // first exceeds last and nothing is sent.
    const int last = std::min(dirtyLast_, cells_.rowCount() - 1);
    dirtyFirst_ = dirtyLast_ = -1;
    if (first > last)
        return;
    emit dataChanged(index(first, 0), index(last, GridCells::kColumns - 1), {Qt::DisplayRole});
    if (first == 0)
        emit headerDataChanged(Qt::Horizontal, 0, GridCells::kColumns - 1);
}

void GridTableModel::setMarks(std::map<int, QString> marks)
{
    // A mark given for row 0 is dropped before the comparison, so marks_ never holds the heading
    // row.
    marks.erase(0);
    if (marks == marks_)
        return;
    // One announcement spanning the old marks and the new.
    int first = -1;
    int last = -1;
    // Takes the lowest and highest marked row across both maps. Old marks {4, 9} and new marks {2}
    // give rows 2..9, so rows whose mark was removed repaint too.
    for (const auto* set : {&marks_, &marks})
        if (!set->empty()) {
            first = first < 0 ? set->begin()->first : std::min(first, set->begin()->first);
            last = std::max(last, set->rbegin()->first);
        }
    marks_ = std::move(marks);
    // Clamped to the rows that exist; if every mark lies past the end, first exceeds last and
    // nothing is emitted.
    last = std::min(last, cells_.rowCount() - 1);
    if (first >= 0 && first <= last)
        emit dataChanged(index(first, 0), index(last, GridCells::kColumns - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

int GridTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cells_.rowCount(); }

int GridTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : GridCells::kColumns; }

QVariant GridTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !cells_.contains(index.column(), index.row()))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(cells_.cell(index.column(), index.row()));
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::ToolTipRole) {
        // A marked row answers these three roles from its mark, which takes priority over the
        // whole-text tooltip and the heading colour below.
        if (const auto mark = marks_.find(index.row()); mark != marks_.end()) {
            if (role == Qt::ToolTipRole)
                return mark->second;
            // Amber, a shade darker on the fixed column, so that the mark
            // still shows there while the row is current; dark text on it
            // whatever the palette.
            if (role == Qt::ForegroundRole)
                return QColor(Qt::black);
            return QColor(index.column() == 0 ? 0xf2c14e : 0xfde7a9);
        }
    }
    // Row 0 is the heading and gets no whole-text tooltip. An empty cell gives none either, so no
    // blank tooltip appears.
    if (role == Qt::ToolTipRole && index.column() == wholeTextColumn_ && index.row() > 0) {
        const std::string& text = cells_.cell(index.column(), index.row());
        if (!text.empty())
            return QString::fromStdString(text);
    }
    // The fixed first column keeps the face colour of a heading.
    if (role == Qt::BackgroundRole && (index.column() == 0 || index.row() == 0))
        return QGuiApplication::palette().brush(QPalette::Button);
    return {};
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The header reads row 0 of the cells; a section outside the columns gets no text.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && cells_.contains(section, 0))
        return QString::fromStdString(cells_.cell(section, 0));
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never edited; the fixed column and the heading row are never selected.
    if (index.column() == 0 || index.row() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace qs::ui
