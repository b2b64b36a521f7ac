#pragma once
// The plainest break point file: a list of times, one a line (h:mm:ss.sss,
// m:ss.sss or seconds), each optionally followed by blanks and the title of
// the track that starts there. Read into times for the import
// (BreakPointImport.h); written by hand or by any program that prints times.

#include "core/interchange/InterchangeText.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qs {

// Each line's time and the title after it; blank lines are skipped.
TimesRead readTimeList(const std::vector<TextLine>& lines);

} // namespace qs
