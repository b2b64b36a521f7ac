#pragma once
// The window's break-point and offset handlers: each reads the selected
// second, calls the operation of core/document/BreakPoints.h and draws its result.

#include "core/document/BreakPoints.h"
#include "session/Session.h"

namespace qs {

// The second of the current row of the seconds grid.
int selectedSecond(const Session& s);

// Sets or removes the break point on the selected second and draws the result.
void toggleBreak(Session& s);
void Button10Click(Session& s); // "Break"
void ee1Click(Session& s);      // "Break/Unbreak"
// Fills the track grid from the tracks the break points make and enables
// "Generate Files" exactly when there is a break point. The texts follow the
// cuts first (session/TrackTexts.h), so the names shown are theirs.
void rebuildTracks(Session& s);
// The track grid's "File Name" column: the names "Generate Files" writes
// under the track file options and texts of now.
void redrawTrackNames(Session& s);
void clearTrackGrid(Session& s);
// After break points and offsets changed all at once (the finder's cuts, an
// import): every listed second's "Offset" and "B" cells, the break count,
// the track grid, and the offset slider at the selected second's offset.
void redrawBreakPoints(Session& s);

// The offset of a listed second becomes ms (held within -500..500): its
// "Offset" cell and, when it is the selected one, the slider show it.
// Nothing for a second the recording does not list.
// A "Move Offset" step (session/Undo.h).
void setOffset(Session& s, int second, int ms);
// The selected second's offset moved by ms from its own (never from where
// the slider happens to stand): the seconds list's Left and Right keys.
void nudgeOffset(Session& s, int ms);
// Moves the break point of second from to second to, with offset ms there,
// as one edit: from loses its break and its offset, to carries both, the
// selection follows the cut and one change is announced. Refused (false,
// nothing changed) when from has no break point, or to is not listed, is
// second 0 or has a break point already. The waveform's drag of a cut past
// its second's reach comes here. A "Move Break" step (session/Undo.h).
bool moveBreak(Session& s, int from, int to, int ms);
void TrackBar2Change(Session& s); // offset slider moved by the user
void Button5Click(Session& s);    // "Clear Offset"

} // namespace qs
