#pragma once
// What every command shares: loading FILE into a document, the parsing of
// whole-number options, and the usage complaint.

#include "core/document/Document.h"
#include "core/document/RowTexts.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs::cli {

// Loads path (made absolute, as a file dialog answers, so the output folder is
// the file's own) into doc with the zero level given. On a refusal writes its
// text as one line on err and returns false.
// measureSilence false: for commands that print no "S" column.
bool openFile(Document& doc, const std::string& path, int zeroLevel, std::ostream& err, bool measureSilence = true);

// A whole decimal number in [min, max], or nothing.
std::optional<int> parseInt(const std::string& text, int min, int max);

// --zero-level's value, and the complaint about one that is not.
std::optional<int> parseZeroLevel(const std::string& text);
std::string zeroLevelComplaint();

// The complaint about an option of one value given again: "--out is given
// twice". Every such option refuses a repeat rather than taking the last.
inline std::string givenTwice(const std::string& option) { return option + " is given twice"; }

// Read before each argument that names an option of any command: the
// complaint when it was given before (--break, --offset and --title may
// come again, each for another second or track, which their readers check),
// or when it takes a value and none follows or another option stands in its
// place ("--out --dry-run" is no folder named --dry-run). A value such as
// -40 is never taken for an option, and an option is only ever its whole
// name: no prefix stands for another. seen collects the options given.
std::optional<std::string> optionRepeatOrMissingValue(const std::vector<std::string>& in, size_t i,
                                                      std::vector<std::string>& seen);

// Writes "quillstone-cli: <what>" and the usage to err; returns kExitUsage.
int usageError(std::ostream& err, const std::string& what);

// The cells of a grid row joined by tabs.
std::string rowLine(const GridRow& row);

} // namespace qs::cli
