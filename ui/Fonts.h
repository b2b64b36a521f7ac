#pragma once
// The faces the window was designed with, mapped to faces a Linux desktop has:
// Arial and Arial Narrow to their metric-compatible Liberation faces, and the
// Japanese window font to IPA P Gothic. Sizes are in pixels, so the layout
// does not move with the screen's text scaling.

#include <QFont>

namespace qs::ui {

// Registers the substitutes once per process; every font helper calls it.
void installFontSubstitutes();

QFont arial(int pixels, bool bold = false, bool italic = false);
QFont arialNarrow(int pixels);
// The main window's and the dialogs' own font, used by controls without one.
QFont windowFont();

} // namespace qs::ui
