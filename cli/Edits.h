#pragma once
// The edits a command makes before it acts: offsets and break points on
// listed seconds, through the same operations as the window's controls.

#include "core/document/BreakPoints.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qs::cli {

struct Edits {
    std::vector<int> breaks;
    std::vector<std::pair<int, int>> offsets; // second, milliseconds
};

// True for the options that fill Edits: --break S and --offset S=MS.
bool isEditOption(const std::string& option);

// Takes the edit option in[i] and its value into edits, leaving i on the
// value. The usage complaint when the value is missing or wrong, or the break
// point is on second 0 or given twice.
std::optional<std::string> takeEditOption(const std::vector<std::string>& in, size_t& i, Edits& edits);

// The usage complaint about a second the file does not list.
std::string notListed(const Document& doc, int second);

struct EditsResult {
    std::optional<std::string> usage; // a second the file does not list
    std::vector<const char*> refusals; // the box text of each refused break point
};

// Each offset, then each break point, in the order given, as the window's
// controls set them: a refused break point is skipped, and the first second
// that is not listed ends the edits. The track table is not rebuilt.
EditsResult applyEdits(Document& doc, const Edits& edits);

} // namespace qs::cli
