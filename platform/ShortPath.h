#pragma once
// The form of a source path the playback device is opened by.

#include <string>

namespace qs::platform {

// Paths on Linux have no short form: the path comes back unchanged.
std::string shortPath(const std::string& path);

} // namespace qs::platform
