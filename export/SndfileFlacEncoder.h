#pragma once
// The FLAC encoder on libsndfile (and the libFLAC behind it). Linked only by
// what writes FLAC: the window, the tests, and quillstone-cli's FLAC module
// (cli/FlacModule.h), never quillstone-cli itself.

#include "export/FlacEncoder.h"

#include <memory>

namespace qs {

// libsndfile 1.2 writes the stream; the Vorbis comment block is written here,
// not through sf_set_string: libsndfile's FLAC writer knows title, artist,
// album, tracknumber, date and genre only (in lower case) and has no
// ALBUMARTIST or TRACKTOTAL. The block libFLAC writes with its vendor string
// is replaced by one with the same vendor string and the format's comments
// as it goes to the file, and every later byte lands that much further on.
std::unique_ptr<FlacEncoder> makeSndfileFlacEncoder();

} // namespace qs
