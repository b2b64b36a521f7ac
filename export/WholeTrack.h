#pragma once
// Whether a file already at a track's name holds exactly that track, so that
// "write the missing ones" may keep it untouched: a WAV track byte for byte
// as it would be written (header, the source's range, the tags' chunk); a
// FLAC track by its STREAMINFO (the stream's rate, channels and bits, the
// track's frame count, and the MD5 of the range's samples as FLAC defines
// it: each sample little-endian and signed in whole bytes, interleaved).

#include "core/document/CutPlan.h"
#include "export/GenerationOptions.h"
#include "export/TrackPlan.h"

#include <functional>

namespace qs {

// The file `track.name` in the folder open at dirFd (a link there is no
// track: false), against the source's bytes read from sourceFd. goOn is asked
// between blocks; false from it, or any failure to read, answers false: the
// track is then written as any other.
bool trackIsWhole(int dirFd, const PlannedTrack& track, const CutPlan& plan, int sourceFd,
                  const GenerationOptions& options, const std::function<bool()>& goOn);

} // namespace qs
