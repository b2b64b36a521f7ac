#pragma once
// Cell texts of a four-column grid. Both the in-memory surface and the Qt
// model keep their cells here; a grid of 100001 rows costs one allocation of
// row records and nothing per empty cell.

#include "session/Surface.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class GridCells {
public:
    static constexpr int kColumns = kGridColumns;

    int rowCount() const { return static_cast<int>(rows_.size()); }
    void setRowCount(int rows) { rows_.resize(rows < 0 ? 0 : static_cast<size_t>(rows)); }
    bool contains(int col, int row) const { return col >= 0 && col < kColumns && row >= 0 && row < rowCount(); }
    // A cell outside the grid is ignored when written and reads as empty.
    void setCell(int col, int row, std::string_view text)
    {
        if (contains(col, row))
            rows_[static_cast<size_t>(row)][static_cast<size_t>(col)].assign(text);
    }
    const std::string& cell(int col, int row) const
    {
        static const std::string empty;
        return contains(col, row) ? rows_[static_cast<size_t>(row)][static_cast<size_t>(col)] : empty;
    }

private:
    std::vector<std::array<std::string, kColumns>> rows_;
};

} // namespace qs
