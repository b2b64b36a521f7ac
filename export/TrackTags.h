#pragma once
// What a track file says about itself: the texts of one track and of its
// album, as both the WAV "LIST"/"INFO" chunk and FLAC's Vorbis comments carry
// them. Only texts that were given: a track's title is never made up here
// (its file name may say "Track nn"; its tags do not).

#include "core/text/AlbumTexts.h"

#include <string>

namespace qs {

struct TrackTags {
    std::string title;
    std::string artist; // the track's performer, else the album artist
    std::string album;
    std::string albumArtist;
    std::string date;
    std::string genre;
    int number = 0; // from 1
    int total = 0;  // tracks in the generation
};

// The tags of track k (from 0) of trackCount.
TrackTags trackTags(const AlbumTexts& texts, int k, int trackCount);

} // namespace qs
