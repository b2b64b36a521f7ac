#pragma once

#include "core/Document.h"
#include "core/Session.h"

#include <string>

namespace qs {

// The eight "File Details" lines, joined by "\n", no newline after the last.
std::string fileDetailsText(const Document& doc);
// Puts that text into Label9.
void showFileDetails(Session& s);

} // namespace qs
