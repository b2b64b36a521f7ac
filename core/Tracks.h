#pragma once
// Break points, offsets, and the break list and track table derived from them.

#include "core/Session.h"

namespace qs {

// The second of the current row of the seconds grid.
int selectedSecond(const Session& s);

void toggleBreak(Session& s);
void Button10Click(Session& s); // "Break"
void ee1Click(Session& s);      // "Break/Unbreak"
void rebuildTracks(Session& s);
void clearTrackGrid(Session& s);

int secondsSincePreviousBreak(const Document& doc, int a);
int nextBreakSecond(const Document& doc, int s);
int previousBreakSecond(const Document& doc, int s);

// The offset of a second, 0 for a second outside the table.
int offsetOf(const Document& doc, int second);

void TrackBar2Change(Session& s); // offset slider moved
void Button5Click(Session& s);    // "Clear Offset"

} // namespace qs
