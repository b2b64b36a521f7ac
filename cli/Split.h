#pragma once
// quillstone-cli split, with the progress line chosen by the caller.

#include <iosfwd>
#include <string>
#include <vector>

namespace qs::cli {

// runSplit shows the progress line exactly when stderr is a terminal; this
// takes that choice as an argument.
int runSplitWithProgress(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                         bool showProgress);

} // namespace qs::cli
