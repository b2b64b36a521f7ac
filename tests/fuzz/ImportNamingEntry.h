#pragma once
// One hostile input through the texts a user brings: a cue sheet, a label file
// or a list of times imported against a recording (replacing its break points,
// or added to the ones it has), a name pattern with and without portable
// names, and a track list pasted into the titles.
//
// The input's first byte picks the recording (one of a few rates and lengths,
// loaded once), the second how the texts are used; the rest is the file's
// text, then after a zero byte the name pattern, then after another the track
// list. Whatever they hold, the program must neither crash nor lie:
//  - an import it accepts lies inside the recording, each time on a second
//    of its own, the cuts rising, and its cut plan makes no empty track;
//  - the cue sheet and the label file of those cuts import back to the same
//    cuts (the label file to the millisecond, the cue sheet within its 1/75 s
//    grid), and adding the same file again adds nothing;
//  - a name is never empty, hidden, longer than a folder entry, nor holds a
//    '/' or a control character; with portable names nothing FAT, SMB or
//    Windows refuse or would merge.
// Any broken promise is reported on stderr and aborts, which a fuzzer records
// as a crash.

#include <cstddef>
#include <cstdint>

namespace qs::fuzz {

// Runs one input. Returns normally only when every check held.
void importAndName(const uint8_t* data, size_t size);

} // namespace qs::fuzz
