#pragma once
// Open and Re-load: from a chosen file to both grids.

#include "core/Session.h"

#include <string>

namespace qs {

void Open1Click(Session& s);   // File > "Open"
void Button4Click(Session& s); // "Re-load"
// Shows its failures in message boxes; returns true when the file was loaded.
bool loadSourceFile(Session& s, const std::string& path);

} // namespace qs
