#pragma once
// The initial state the main window gives itself when it is created.

#include "core/MemorySurface.h"
#include "core/Session.h"

namespace qs {

// Label8 hidden, the zero-level slider at its default, Timer1 off, the grid
// sizes and headings, and every control of the enable sets disabled.
void FormCreate(Session& s);

// The change handler of a slider: TrackBar1Change or TrackBar2Change.
void sliderChange(Session& s, SliderId id);

// Binds the in-memory surface's events to the document handlers (the sliders'
// change handlers and the seconds grid's click), as the window binds its own.
void bindDocumentHandlers(MemorySurface& ui, Session& s);

} // namespace qs
