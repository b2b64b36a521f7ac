#pragma once
// Splitting a path at its last "/".

#include <string>
#include <string_view>

namespace qs {

// The path up to and including its last "/"; empty when there is none.
std::string folderOf(std::string_view path);
// What follows the last "/"; the whole path when there is none.
std::string fileNameOf(std::string_view path);

} // namespace qs
