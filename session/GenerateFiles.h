#pragma once
// "Generate Files" as the window runs it.

#include "session/Session.h"

#include <functional>

namespace qs {

// Writes every track of the cut plan into the output folder, as the
// session's track file options and texts say (generationOptions), into the
// output folder with the window's controls switched off (GeneratingSet, and
// "Open" too, so the plan and the source stay the ones being cut). Label11
// names the track being written and ProgressBar1 follows its copy; a failure
// ends in one "Error" box, closing the window stops the generation silently.
// Track files already in the folder are replaced only after one question
// (replaceTracksQuestion), answered "Yes"; "Write the missing ones" keeps
// each file that already holds exactly its track and writes the others; "No"
// writes nothing.
// Label11 names each track by the name it is written under.
void Button3Click(Session& s);

// The same, writing the tracks as options say (format, names, tags; see
// export/Generation.h).
// The generation runs as a job: this returns once it has started (after the
// question, on this thread), and then runs when its end has been shown.
void Button3Click(Session& s, const GenerationOptions& options, std::function<void()> then = {});

// What "Generate Files" writes: the session's track file options with its
// texts as tags and for the names.
GenerationOptions generationOptions(const Session& s);
// Tracks > "Track Files..." accepted: the choice of format, level and names
// (its texts and encoder are not the dialog's to give). The track grid shows
// the names they make.
void setTrackFileOptions(Session& s, const GenerationOptions& chosen);
// The window is closing: the running load or generation is cancelled (a
// generation keeps its whole tracks) and its end follows as an event.
void stopForClose(Session& s);
// Asks the running generation to stop: the tracks already whole stay, the
// unfinished ones are removed, and Label11 says which are missing. Does
// nothing when no tracks are being written.
void stopWriting(Session& s);
// The question a close asks while tracks are written: Yes is "Stop and
// close", No (also Esc) is "Keep writing".
Question stopAndCloseQuestion(const std::string& folder);
// Label11 after a generation that stopped (the user, a failure) while
// writing: "Stopped: 12 of 13 whole; track 1 not written" (wholeTracksText).
std::string stoppedText(const std::vector<int>& missing, int planned);
// "N track files already exist in FOLDER: .... Replace them?" with Yes,
// "Write the missing ones" and No (the default, and Esc).
Question replaceTracksQuestion(const std::vector<std::string>& names, const std::string& folder);

// The names the tracks would be written under now; none before a load.
std::vector<std::string> plannedTrackNames(const Session& s, const GenerationOptions& options);

} // namespace qs
