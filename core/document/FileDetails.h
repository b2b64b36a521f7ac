#pragma once
// The "File Details" block: the recording's name, size and format as the
// window shows them and `quillstone-cli info` prints them.

#include "core/document/Document.h"

#include <string>

namespace qs {

// The eight "File Details" lines, joined by "\n", no newline after the last.
// Data Size is the size the header declares, as the window shows it beside
// its note on a size that wrapped; with loadedSize it is the audio the load
// reads (audioBytes), which differs only for a RIFF file over 4 GiB whose
// 32-bit size wrapped, and is what `quillstone-cli info` prints.
std::string fileDetailsText(const Document& doc, bool loadedSize = false);

} // namespace qs
