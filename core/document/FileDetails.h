#pragma once
// The "File Details" block: the recording's name, size and format as the
// window shows them and `quillstone-cli info` prints them.

#include "core/document/Document.h"

#include <string>

namespace qs {

// The eight "File Details" lines, joined by "\n", no newline after the last.
std::string fileDetailsText(const Document& doc);

} // namespace qs
