#pragma once
// The cells of one four-column grid as a Qt table model. Row r of the model is
// row r of the grid as the logic counts it, heading row 0 included.
//
// The logic writes cells one at a time (a load of a long recording writes
// several hundred thousand). Writing a cell only records the changed rows;
// one dataChanged covering them all goes out when flush() runs, queued after
// the first write.

#include "session/GridCells.h"

#include <QAbstractTableModel>
#include <QString>

#include <map>
#include <string_view>

namespace qs::ui {

class GridTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridTableModel(QObject* parent = nullptr);

    const GridCells& cells() const { return cells_; }
    void setRowCount(int rows);
    void setCell(int col, int row, std::string_view text);
    // Announces the cells written since the last flush; does nothing when none were.
    void flush();

    // Marked rows: shown in a colour of their own, each with its tooltip. A
    // mark lies over the cells and never changes a cell's text, which is the
    // document's view that the logic reads back. The heading row is never
    // marked.
    void setMarks(std::map<int, QString> marks);
    const std::map<int, QString>& marks() const { return marks_; }
    // A column too narrow for some of its texts (the track grid's file
    // names): each of its cells shows its whole text as its tooltip, unless
    // a mark's tooltip is there. -1: none.
    void setWholeTextTips(int col) { wholeTextColumn_ = col; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The heading row doubles as the horizontal header, so it stays in place
    // while the data rows scroll.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    GridCells cells_;
    std::map<int, QString> marks_;
    int wholeTextColumn_ = -1;
    int dirtyFirst_ = -1;
    int dirtyLast_ = -1;
    bool flushQueued_ = false;
};

} // namespace qs::ui
