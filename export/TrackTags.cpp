/*
 * Fills one track's tags from the album texts, numbering tracks from 1.
 */
#include "export/TrackTags.h"

namespace qs {

TrackTags trackTags(const AlbumTexts& texts, int k, int trackCount)
{
    const TrackText& track = texts.track(static_cast<std::size_t>(k));
    TrackTags tags;
    tags.title = track.title;
    // An empty performer falls back to the album artist, which may itself be empty.
    tags.artist = track.performer.empty() ? texts.albumArtist : track.performer;
    tags.album = texts.album;
    tags.albumArtist = texts.albumArtist;
    tags.date = texts.date;
    tags.genre = texts.genre;
    tags.number = k + 1;
    tags.total = trackCount;
    return tags;
}

} // namespace qs
