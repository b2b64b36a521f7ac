#pragma once
// Open and Re-load as the window runs them: from a chosen file to both grids.

#include "session/Session.h"

#include <string>

namespace qs {

// File > "Open"; true when a recording was chosen and loaded.
bool Open1Click(Session& s);
void Button4Click(Session& s); // "Re-load"
// Shows its refusal in a message box; returns true when the file was loaded.
bool loadSourceFile(Session& s, const std::string& path);
// Zero-level slider moved: Label2 and zeroLevel follow; nothing is measured.
void TrackBar1Change(Session& s);

} // namespace qs
