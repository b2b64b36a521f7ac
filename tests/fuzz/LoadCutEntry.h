#pragma once
// One hostile input through everything a user can do with a file: the bytes
// are saved as a .wav, opened as File > "Open" does over a loaded recording,
// and, when the load takes them, cut into tracks by "Generate Files" after a
// break or two and an offset chosen from the bytes themselves. Then the file is
// loaded again ("Re-load").
//
// Whatever the bytes, the program must neither crash nor lie: a refused file
// ends in one "Error" box and leaves the loaded recording on screen as it was;
// an accepted one yields track files whose audio, put end to end, is exactly
// the source's audio from the first cut on. Any broken promise is reported on
// stderr and aborts, which a fuzzer records as a crash.

#include <cstddef>
#include <cstdint>

namespace qs::fuzz {

// Runs one input. Returns normally only when every check held.
void loadAndCut(const uint8_t* data, size_t size);

} // namespace qs::fuzz
