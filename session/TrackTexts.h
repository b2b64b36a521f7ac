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

#include <optional>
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

// The titles dialog's "OK": texts laid on the tracks as they are now, and
// the sleeve's list when a track list was pasted there, one "Edit Titles"
// step when they differ; the track grid's names follow.
void setTexts(Session& s, AlbumTexts texts, std::optional<SleeveList> sleeve = std::nullopt);

// A track list pasted in Find Tracks: the sleeve's list, and its titles on
// the tracks at once when there are as many tracks as it lists, else when
// cuts make that many (takeSleeveTitles). One "Paste Track List" step.
void pasteSleeve(Session& s, SleeveList list);
// Lengths typed in Find Tracks: a "Sleeve Lengths" step when they differ.
// The list's titles stay when the count of lengths is theirs.
void setSleeveLengths(Session& s, std::vector<double> lengths);
// After cuts were applied as one edit (inside its step): when the tracks
// are as many as the sleeve's titles, each untitled track takes its title
// from the list (one typed since stays). True when a title changed.
bool takeSleeveTitles(Session& s);

} // namespace qs
