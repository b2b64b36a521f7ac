#pragma once
// A string grid: fixed heading row and fixed first column, fixed row heights,
// the current row always highlighted as a whole. The heading row (model row 0) is shown as the
// view's horizontal header and hidden among the data rows, so it never scrolls
// away and can never be selected.
//
// The grid keeps its own current row: row 1 at first, as a new grid has. The
// user moves it with the mouse or the keyboard, and each such move is reported
// by userSelected(); the logic moves it with setCurrentRow (reported too, when
// the row changes) or selectRowQuietly (never reported, never scrolled).

#include "ui/GridTableModel.h"

#include <QTableView>

class QMenu;

namespace qs::ui {

class StringGridView : public QTableView {
    Q_OBJECT

public:
    StringGridView(bool rowSelect, QWidget* parent);

    GridTableModel& cells() { return *model_; }
    const GridTableModel& cells() const { return *model_; }

    void setRowCount(int rows);
    int currentRow() const { return current_; }
    // Makes the row current and scrolls it into view, as a user selection
    // would. Returns true when the current row changed: the caller runs the
    // click handler then (no signal is sent for it).
    bool setCurrentRow(int row);
    void selectRowQuietly(int row);
    void setColumnWidths(std::initializer_list<int> widths);
    // Opened by a right click, without moving the current row.
    void setPopupMenu(QMenu* menu) { popup_ = menu; }
    // The row's rectangle in viewport coordinates, column c.
    QRect cellRect(int col, int row) const;

signals:
    // The user selected a row with the mouse or the keyboard.
    void userSelected();
    void userDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Up, Down, Page Up, Page Down, Home and End move the current row, which
    // always stays highlighted and in view; other keys are left to the window.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onCurrentChanged(const QModelIndex& current);
    void showCurrent();
    int rowsPerPage() const;

    GridTableModel* model_;
    bool rowSelect_;
    int current_ = 1;
    // Set while the grid moves its own selection: no userSelected then.
    bool quiet_ = false;
    // Counts userSelected signals, to tell whether a click moved the row.
    int selections_ = 0;
    bool pressPassed_ = false;
    QMenu* popup_ = nullptr;
};

} // namespace qs::ui
