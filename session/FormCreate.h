#pragma once
// The initial state the main window gives itself when it is created.

#include "session/Session.h"

namespace qs {

// Label8 hidden, the zero-level slider at its default, Timer1 off, the grid
// sizes and headings, and every control of the enable sets disabled.
void FormCreate(Session& s);

} // namespace qs
