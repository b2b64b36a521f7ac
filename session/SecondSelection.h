#pragma once
// Selecting a second: by the grid, by "P" and "N", or by any view that lets
// the user pick one (the waveform, the finder's list).

#include "session/Session.h"

namespace qs {

// What a selection of the second shows: the offset slider at its offset,
// the position and the time from the previous break; a running playback
// restarts there. Each control is set once.
void showSelectedSecond(Session& s, int second);
// The seconds grid's click handler, for the row the user made current.
void StringGrid1Click(Session& s);
// As a click on the second's row: the row becomes current (scrolled into
// view) and the selection is shown, even when it was current already.
void selectSecond(Session& s, int second);
void Button7Click(Session& s); // "P"
void Button8Click(Session& s); // "N"

} // namespace qs
