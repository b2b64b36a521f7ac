#pragma once
// Break points that travel: File > "Export Cue Sheet..." and "Import Break
// Points...", the cue sheet offered beside a recording just opened, and the
// save question before break points not saved are left behind (closing the
// window, opening another recording).
//
// Each question is an operation in two halves: one returns the question (or
// nothing when there is none to ask), the other takes the answer. The
// handlers put them together through the surface's ask(); the CLI and the
// tests may run the halves themselves.

#include "core/interchange/BreakPointFiles.h"
#include "session/Session.h"

#include <optional>
#include <string>

namespace qs {

BreakSnapshot breakSnapshot(const Document& doc);
// What an imported file carries, in the same form.
BreakSnapshot snapshotOf(const BreakPointImport& imported);
// "Name.cue" beside the recording.
std::string besideCuePath(const Session& s);
// The break points and texts differ from those last saved.
bool differsFromSaved(const Session& s);
// What the recording has now counts as saved.
void markSaved(Session& s);

// The save question ("Save", "Discard", "Cancel"); nothing when the
// recording may be left without one (nothing loaded, nothing changed).
std::optional<Question> leaveQuestion(const Session& s);
// The answer to it: true when the recording may be left ("Discard", or
// "Save" and the cue sheet written beside it; a failure is shown).
bool leaveAnswered(Session& s, Choice answer);
// Both halves through the surface.
bool mayLeaveRecording(Session& s);

// Writes the break points and texts as a cue sheet (or label file) at path;
// a failure is shown in a box titled title. True when written.
bool writeBreakPoints(Session& s, const std::string& path, bool labels, const char* title);
void ExportCueClick(Session& s); // File > "Export Cue Sheet..."

// Reads path and its break points against the recording; a refusal is
// shown in a box titled title.
std::optional<BreakPointImport> readBreakPoints(Session& s, const std::string& path, const char* title);
// "Replace" or "Add" (or "Cancel") over break points already set; nothing
// when none is set, and then the import replaces.
std::optional<Question> importQuestion(const Session& s, const BreakPointImport& imported, const std::string& path);
// Replace: the file's break points, its titles when it has any, each album
// field it gives; what it does not say stays. Add: merged (a refusal
// shown). Cancel: nothing.
void importAnswered(Session& s, const BreakPointImport& imported, const std::string& path, Choice answer);
void ImportBreaksClick(Session& s); // File > "Import Break Points..."

// A recording was just opened: a Name.cue beside it is offered once.
void offerBesideCue(Session& s);

} // namespace qs
