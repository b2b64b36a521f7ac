#pragma once
// The window's break-point and offset handlers: each reads the selected
// second, calls the operation of core/document/BreakPoints.h and draws its result.

#include "core/document/BreakPoints.h"
#include "session/Session.h"

namespace qs {

// The second of the current row of the seconds grid.
int selectedSecond(const Session& s);

void toggleBreak(Session& s);
void Button10Click(Session& s); // "Break"
void ee1Click(Session& s);      // "Break/Unbreak"
// Rebuilds the track table, fills the track grid and enables "Generate Files"
// exactly when there is a break point.
void rebuildTracks(Session& s);
void clearTrackGrid(Session& s);
// After break points and offsets changed all at once (the finder's cuts, an
// import): every listed second's "Offset" and "B" cells, the break count,
// the track grid, and the offset slider at the selected second's offset.
void redrawBreakPoints(Session& s);

void TrackBar2Change(Session& s); // offset slider moved
void Button5Click(Session& s);    // "Clear Offset"

} // namespace qs
