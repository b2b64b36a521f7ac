#pragma once
// The session's track texts: typed as a whole, and following their cuts.
//
// Titles belong to the music: each track's text stays with the cut its track
// starts on, whatever break points are set, removed or moved around it. A
// new track starts untitled; a removed cut merges two tracks and the first
// one's text stays. The session keeps the starts its texts were laid on
// (Session::textStarts); every edit of the cuts ends in followCuts, which
// moves the texts from those starts to the ones the cuts make now.

#include "session/Session.h"

#include <vector>

namespace qs {

// Where each track starts now, the first track first.
std::vector<TrackStart> trackStarts(const Document& doc);

// The texts laid on before, moved onto after: track j takes the text of the
// track of before that starts on the same second (an offset moved its cut),
// else of one that starts within 1/75 s of it (the same cut placed on the
// other side of a half second); each text goes to one track at most. Texts
// past the tracks of before stay past the tracks of after, in order; empty
// texts at the end are dropped.
std::vector<TrackText> textsOnStarts(const std::vector<TrackText>& texts, const std::vector<TrackStart>& before,
                                     const std::vector<TrackStart>& after);

// Moves the session's track texts from the starts they were laid on to the
// cuts of now and lays them there. True when a text moved.
bool followCuts(Session& s);
// The texts as they are now belong to the cuts as they are now: after texts
// laid on the current tracks by other means (a file's titles, an undo).
void layTexts(Session& s);

// The titles dialog's "OK": texts laid on the tracks as they are now, an
// "Edit Titles" step when they differ; the track grid's names follow.
void setTexts(Session& s, AlbumTexts texts);

} // namespace qs
