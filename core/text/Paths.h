#pragma once
// Splitting a path at its last "/".

#include <string>
#include <string_view>

namespace qs {

// The path up to and including its last "/"; empty when there is none.
std::string folderOf(std::string_view path);
// What follows the last "/"; the whole path when there is none.
std::string fileNameOf(std::string_view path);

// The folder as a message names it: "." components and repeated or closing
// slashes gone ("DIR/./" is "DIR", "a//b/" is "a/b"), "/" for the root and
// "." for the current folder. ".." stays: through a link it is not the
// folder the path seems to climb to.
std::string shownFolder(std::string_view folder);

} // namespace qs
