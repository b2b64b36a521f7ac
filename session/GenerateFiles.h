#pragma once
// "Generate Files" as the window runs it.

#include "session/Session.h"

namespace qs {

// Rebuilds the track table, then writes every track of its cut plan into the
// output folder with the window's controls switched off (GeneratingSet, and
// "Open" too, so the plan and the source stay the ones being cut). Label11
// names the track being written and ProgressBar1 follows its copy; a failure
// ends in one "Error" box, closing the window stops the generation silently.
// Track files already in the folder are replaced only after one question,
// answered "Yes"; "No" writes nothing.
void Button3Click(Session& s);

// The same, writing the tracks as options say (format, names, tags; see
// export/Generation.h). Label11 names each track by the name it is written
// under.
struct GenerationOptions;
void Button3Click(Session& s, const GenerationOptions& options);

} // namespace qs
