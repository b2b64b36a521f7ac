#pragma once
// Open and Re-load as the window runs them: from a chosen file to both grids.

#include "session/Session.h"

#include <functional>
#include <string>

namespace qs {

// The name of File > "Open"'s file request: a front end may answer it from
// elsewhere (a file named on the command line).
inline constexpr const char* kOpenDialogName = "OpenDialog";

// How a load job ended.
enum class LoadEnd { Loaded, Refused, Cancelled };

// File > "Open": the break points on screen are saved or let go first (the
// save question), then a recording is chosen and its load job starts. When
// it ends (an event on the window's thread): a loaded recording starts with
// no texts, as saved, and a cue sheet beside it is offered; a refused or
// cancelled one leaves the recording before it exactly as it was. then(opened)
// runs last, only when a load was started.
void Open1Click(Session& s, std::function<void(bool opened)> then = {});
// "Re-load": the same file again, its break points kept where it still has
// those seconds; then runs when the load job has ended. Cancelled, nothing
// changes.
void Button4Click(Session& s, std::function<void()> then = {});
// Starts the load job of path into the session's document: "Loading..." and
// ProgressBar1 follow it, File > "Open" is off until it ends. then(end) runs
// on the window's thread at its end, after a refusal's message box.
void loadSourceFile(Session& s, const std::string& path, std::function<void(LoadEnd)> then);
// Esc while loading, or the window closing: the load job stops at its next
// second and ends Cancelled.
void cancelLoad(Session& s);
// Zero-level slider moved: Label2 and zeroLevel follow; nothing is measured.
void TrackBar1Change(Session& s);

} // namespace qs
