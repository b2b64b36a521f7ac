#pragma once
// What a person knows of a recording besides its audio: a title and a
// performer for each track, and the album's own texts. They come from an
// imported cue sheet or label file, or are typed; they name track files (by a
// pattern) and fill their tags. None of it changes where a track is cut.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct TrackText {
    std::string title;
    std::string performer;
    bool empty() const { return title.empty() && performer.empty(); }
    bool operator==(const TrackText&) const = default;
};

struct AlbumTexts {
    std::string album;       // the record's title
    std::string albumArtist; // its performer
    std::string date;        // as typed: "1971", "1971-03-05"
    std::string genre;
    // tracks[k] is track k's, the first track first; missing entries are
    // empty. Which track is k's is the session's to keep: its texts stay
    // with the cuts their tracks start on (session/TrackTexts.h).
    std::vector<TrackText> tracks;

    const TrackText& track(std::size_t k) const
    {
        static const TrackText none;
        return k < tracks.size() ? tracks[k] : none;
    }
    // True when there is anything a tag or a name could carry.
    bool anyText() const
    {
        if (!album.empty() || !albumArtist.empty() || !date.empty() || !genre.empty())
            return true;
        for (const TrackText& t : tracks)
            if (!t.empty())
                return true;
        return false;
    }
    bool operator==(const AlbumTexts&) const = default;
};

// The disc's fields (album, album artist, date, genre) a file gives over
// those the user has: each field theirs gives replaces mine, each it leaves
// empty keeps mine. The file was imported for what it says, the question
// before an import is about break points only, and what it does not say is
// never lost; as a file's track titles replace the typed ones where it
// gives them. The tracks' texts are the caller's.
void takeAlbumFields(AlbumTexts& mine, const AlbumTexts& theirs);

// The titles of a track list as sleeves and shops print it, one track a
// line, in order: "1. Title 3:45", "01 - Title (3:45)", "A2) Title",
// "Title 3:45", "Title". Blank lines are skipped. A leading number (up to
// three digits, maybe after a side letter) goes with the '.', ')', ':' or
// dash after it; a number followed by blanks alone goes only when every
// line starts with a number ("99 Luftballons" among unnumbered titles keeps
// it). A trailing duration (m:ss or h:mm:ss, maybe in brackets, maybe after
// a dash) goes too. What would leave nothing stays as it is.
std::vector<std::string> titlesFromTrackList(std::string_view text);

// The trailing duration of each line titlesFromTrackList reads, in seconds,
// in the same order; nothing for a line without one.
std::vector<std::optional<double>> durationsFromTrackList(std::string_view text);

struct SleeveLengths {
    std::vector<double> lengths; // in seconds, all above 0; empty with a fault
    std::optional<std::string> fault; // the first item that is no length above 0, as given
    size_t faultIndex = 0;            // its place, from 0
    bool ok() const { return !fault.has_value(); }
};

// "3:45,4:12;250": lengths separated by commas or semicolons, blanks around
// each aside. An empty item is a fault too.
SleeveLengths sleeveLengthsFromText(std::string_view text);

} // namespace qs
