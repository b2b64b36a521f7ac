#pragma once
// The texts of one row of each grid, from the document alone. The window's
// grids and the CLI's listings both print these, so they cannot drift apart.

#include "core/document/Document.h"

#include <array>
#include <string>

namespace qs {

// Both grids have four columns; row 0 is the heading row.
inline constexpr int kGridColumns = 4;
using GridRow = std::array<std::string, kGridColumns>;

// The seconds grid: "Position", "S" ("X" when silent), "Offset", "B".
GridRow secondRow(const Document& doc, int second);
// The track grid from the track table: "File Name", "Start", "End" and
// "Length" in whole seconds, offsets left out.
GridRow trackRow(const Document& doc, int k);

// The heading rows.
GridRow secondHeadings();
GridRow trackHeadings();

} // namespace qs
