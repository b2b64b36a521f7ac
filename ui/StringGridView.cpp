#include "ui/StringGridView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace qs::ui {

namespace {
constexpr int kRowHeight = 15;

// Restores a flag when the scope ends, also when a handler throws.
class FlagScope {
public:
    FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};
} // namespace

StringGridView::StringGridView(bool rowSelect, QWidget* parent) : QTableView(parent), model_(new GridTableModel(this)), rowSelect_(rowSelect)
{
    setModel(model_);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    // Both grids show their current row highlighted; only the seconds grid
    // treats a click on the current row as a new selection.
    setSelectionMode(SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTextElideMode(Qt::ElideNone);
    // Scrolling moves by whole rows, so the top row is never cut in half.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kRowHeight);

    QHeaderView* heading = horizontalHeader();
    heading->setMinimumSectionSize(1);
    heading->setSectionResizeMode(QHeaderView::Fixed);
    heading->setSectionsClickable(false);
    heading->setHighlightSections(false);
    heading->setStretchLastSection(false);
    heading->setFixedHeight(kRowHeight + 1);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });
}

void StringGridView::setColumnWidths(std::initializer_list<int> widths)
{
    int c = 0;
    for (int w : widths)
        setColumnWidth(c++, w);
}

QRect StringGridView::cellRect(int col, int row) const { return visualRect(model_->index(row, col)); }

void StringGridView::setRowCount(int rows)
{
    FlagScope quiet(quiet_, true);
    model_->setRowCount(rows);
    if (rows > 0)
        setRowHidden(0, true);
    current_ = std::clamp(current_, std::min(1, rows - 1), std::max(rows - 1, 0));
    showCurrent();
}

void StringGridView::showCurrent()
{
    if (current_ < 1 || current_ >= model_->rowCount()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex at = model_->index(current_, 1);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(at, model_->index(current_, GridCells::kColumns - 1)),
                             QItemSelectionModel::ClearAndSelect);
}

bool StringGridView::setCurrentRow(int row)
{
    if (row < 1 || row >= model_->rowCount())
        return false;
    const bool changed = row != current_;
    current_ = row;
    {
        FlagScope quiet(quiet_, true);
        showCurrent();
    }
    scrollTo(model_->index(row, 1));
    return changed;
}

void StringGridView::selectRowQuietly(int row)
{
    if (row < 1 || row >= model_->rowCount())
        return;
    FlagScope quiet(quiet_, true);
    // A new current index scrolls to it unless auto-scroll is off.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    current_ = row;
    showCurrent();
    setAutoScroll(scrolls);
}

int StringGridView::rowsPerPage() const
{
    return std::max(1, viewport()->height() / kRowHeight - 1);
}

void StringGridView::keyPressEvent(QKeyEvent* e)
{
    const int last = model_->rowCount() - 1;
    int row = current_;
    switch (e->key()) {
    case Qt::Key_Up: row -= 1; break;
    case Qt::Key_Down: row += 1; break;
    case Qt::Key_PageUp: row -= rowsPerPage(); break;
    case Qt::Key_PageDown: row += rowsPerPage(); break;
    case Qt::Key_Home: row = 1; break;
    case Qt::Key_End: row = last; break;
    default:
        // Left, Right and the rest never move the cursor into the fixed
        // column or off the current row: the highlight stays where it is.
        e->ignore();
        return;
    }
    e->accept();
    if (last < 1)
        return;
    row = std::clamp(row, 1, last);
    const bool changed = row != current_;
    current_ = row;
    {
        FlagScope quiet(quiet_, true);
        showCurrent();
    }
    scrollTo(model_->index(row, 1));
    if (changed) {
        ++selections_;
        emit userSelected();
    }
}

void StringGridView::onCurrentChanged(const QModelIndex& current)
{
    if (quiet_ || !current.isValid() || current.row() < 1 || current.row() == current_)
        return;
    current_ = current.row();
    ++selections_;
    emit userSelected();
}

void StringGridView::mousePressEvent(QMouseEvent* e)
{
    pressPassed_ = false;
    setFocus(Qt::MouseFocusReason);
    e->accept();
    // Right and middle presses select nothing: the popup acts on the current row.
    if (e->button() != Qt::LeftButton)
        return;
    const QModelIndex at = indexAt(e->position().toPoint());
    // The fixed column selects no row and runs nothing.
    if (!at.isValid() || at.column() == 0 || at.row() < 1)
        return;
    pressPassed_ = true;
    const int before = selections_;
    QTableView::mousePressEvent(e);
    // A click on the row that is already current is still a selection.
    if (rowSelect_ && selections_ == before && current_ == at.row()) {
        ++selections_;
        emit userSelected();
    }
}

void StringGridView::mouseMoveEvent(QMouseEvent* e)
{
    if (pressPassed_)
        QTableView::mouseMoveEvent(e);
}

void StringGridView::mouseReleaseEvent(QMouseEvent* e)
{
    if (pressPassed_)
        QTableView::mouseReleaseEvent(e);
    pressPassed_ = false;
}

void StringGridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() == Qt::LeftButton)
        emit userDoubleClicked();
}

void StringGridView::contextMenuEvent(QContextMenuEvent* e)
{
    e->accept();
    if (popup_)
        popup_->popup(e->globalPos());
}

} // namespace qs::ui
