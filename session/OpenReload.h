#pragma once
// Open and Re-load as the window runs them: from a chosen file to both grids.

#include "session/Session.h"

#include <string>

namespace qs {

// The name of File > "Open"'s file request: a front end may answer it from
// elsewhere (a file named on the command line).
inline constexpr const char* kOpenDialogName = "OpenDialog";

// File > "Open": the break points on screen are saved or let go first (the
// save question), then a recording is chosen and loaded; it starts with no
// texts, as saved, and a cue sheet beside it is offered. True when a
// recording was chosen and loaded.
bool Open1Click(Session& s);
// "Re-load": the same file again, its break points kept where it still has
// those seconds.
void Button4Click(Session& s);
// Shows its refusal in a message box; returns true when the file was loaded.
bool loadSourceFile(Session& s, const std::string& path);
// Zero-level slider moved: Label2 and zeroLevel follow; nothing is measured.
void TrackBar1Change(Session& s);

} // namespace qs
