#pragma once
// --import FILE: break points read from a cue sheet, a label file or a list of
// times, shared by split, find and cue.

#include "core/interchange/BreakPointImport.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace qs::cli {

// Takes --import in[i] and its value into path, leaving i on the value; the
// usage complaint when the value is missing or --import is given twice.
std::optional<std::string> takeImportOption(const std::vector<std::string>& in, size_t& i,
                                            std::optional<std::string>& path);

// The usage complaint when --import comes with edits or the finder, which
// would fight over the same break points.
inline const char* importConflict()
{
    return "--import gives the break points itself: it takes no --break, --offset or --find";
}

// Reads the file at path and its break points against the loaded recording.
// A file that cannot be read, is no text, or holds a line that is refused:
// "quillstone-cli: PATH: line N: ..." on err, and nothing returned.
std::optional<BreakPointImport> readImport(const Document& doc, const std::string& path, std::ostream& err);

} // namespace qs::cli
