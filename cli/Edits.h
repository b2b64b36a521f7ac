#pragma once
// The edits a command makes before it acts: offsets and break points on listed
// seconds, set exactly as a user sets them in the window.

#include "cli/CliLoad.h"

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

// Makes the second's row of the seconds grid current, as a click on it does
// (which also brings the offset slider to that second's offset). False when
// the file does not list the second.
bool selectSecond(Headless& h, int second);

// The usage complaint about a second the file does not list.
std::string notListed(const Headless& h, int second);

// Each offset (its second selected, then the offset slider moved), then each
// break point (its second selected, then "Break"). A usage complaint when a
// second is not listed; the boxes "Break" shows stay in h.ui.messages.
std::optional<std::string> applyEdits(Headless& h, const Edits& edits);

} // namespace qs::cli
