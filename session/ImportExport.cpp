/*
 * Writes the session's break points and texts as a cue sheet or label file, and reads such files
 * back into the document. Every write goes through writeBreakPoints. It refuses the recording's
 * own path and a plan that would not split, shows any failure in a warning box, and marks the
 * session saved only on success. Every read goes through readBreakPoints, then an optional
 * question about a cue sheet made for another file, then the replace-or-add question answered by
 * importAnswered. savedBreaks and savedTexts hold the last saved state, and differsFromSaved
 * compares against them to decide whether leaving the recording asks to save.
 */
#include "session/ImportExport.h"

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "core/interchange/WholeTextFile.h"
#include "core/text/Paths.h"
#include "session/BreakControls.h"
#include "session/TrackTexts.h"
#include "session/Undo.h"

#include <algorithm>
#include <filesystem>

namespace qs {

namespace {

constexpr const char* kExportTitle = "Export Cue Sheet";
constexpr const char* kImportTitle = "Import Break Points";
constexpr const char* kBesideTitle = "Load Break Points";
constexpr const char* kSaveTitle = "Save Break Points";

// Cuts only the last extension, so "Live.set.wav" gives "Live.set". A name whose only dot leads,
// such as ".wav", is kept whole rather than emptied.
std::string stemOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Lowers ASCII capitals in the name's tail before comparing, so "Side A.CUE" matches ".cue"; the
// extension must be given in lower case. A name no longer than the extension, such as ".cue"
// itself, does not match.
bool hasExtension(const std::string& path, std::string_view extension)
{
    const std::string name = fileNameOf(path);
    if (name.size() <= extension.size())
        return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = name[name.size() - extension.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != extension[i])
            return false;
    }
    return true;
}

// A ".txt" name is a label file, a ".cue" name a cue sheet; any other name is
// what the chosen filter says.
bool writesLabels(const std::string& path, bool labelFilter)
{
    if (hasExtension(path, ".txt"))
        return true;
    if (hasExtension(path, ".cue"))
        return false;
    return labelFilter;
}

// counted(1, "break point", "break points") gives "1 break point"; counted(3, ...) gives "3 break
// points".
std::string counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Export and import need a recording with at least one listed second and no load or generation
// running.
bool recordingListed(const Session& s)
{
    return !s.loading && !s.generating && lastListed(s.doc) >= 0;
}

} // namespace

// Pairs of second and offset in rising second order, from 1 up to the last listed second. It holds
// nothing when no second is listed.
BreakSnapshot breakSnapshot(const Document& doc)
{
    BreakSnapshot snapshot;
    const int last = lastListed(doc);
    // Second 0 holds no break point, but its offset moves the first track's start.
    if (last >= 0 && offsetOf(doc, 0) != 0)
        snapshot.emplace_back(0, offsetOf(doc, 0));
    for (int second = 1; second <= last; ++second)
        if (hasBreakAt(doc, second))
            snapshot.emplace_back(second, offsetOf(doc, second));
    return snapshot;
}

// Drops only a time at second 0 with no offset. This is the same shape breakSnapshot gives, where
// second 0 appears only with a nonzero offset.
BreakSnapshot snapshotOf(const BreakPointImport& imported)
{
    BreakSnapshot snapshot;
    for (const ImportedTime& t : imported.times)
        if (t.at.second > 0 || t.at.offsetMs != 0)
            snapshot.emplace_back(t.at.second, t.at.offsetMs);
    return snapshot;
}

// A recording "Side A.wav" gives "Side A.cue" in the recording's own folder.
std::string besideCuePath(const Session& s)
{
    const std::string& recording = s.doc.sourcePath;
    return folderOf(recording) + stemOf(fileNameOf(recording)) + ".cue";
}

bool differsFromSaved(const Session& s)
{
    return breakSnapshot(s.doc) != s.savedBreaks || s.texts != s.savedTexts;
}

void markSaved(Session& s)
{
    s.savedBreaks = breakSnapshot(s.doc);
    s.savedTexts = s.texts;
}

// No question when nothing is listed or nothing changed since the last save.
std::optional<Question> leaveQuestion(const Session& s)
{
    if (lastListed(s.doc) < 0 || !differsFromSaved(s))
        return std::nullopt;
    const std::string path = besideCuePath(s);
    const std::string name = fileNameOf(path);
    std::string text = "Save the break points as " + name + " beside the recording?";
    std::error_code ec;
    // symlink_status looks at the path itself, so even a link whose target is gone counts as a
    // file to be replaced.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        text += "\n\nThe " + name + " there now is replaced.";
    return Question{kSaveTitle,
                    std::move(text),
                    {{Choice::Save, "&Save"}, {Choice::Discard, "&Discard"}, {Choice::Cancel, {}}},
                    Choice::Save,
                    Choice::Cancel,
                    "SaveBox"};
}

// Anything but Save or Discard, a Cancel included, keeps the recording. Save keeps it too when the
// write fails.
bool leaveAnswered(Session& s, Choice answer)
{
    switch (answer) {
    case Choice::Discard: return true;
    case Choice::Save: return writeBreakPoints(s, besideCuePath(s), false, kSaveTitle);
    default: return false;
    }
}

bool mayLeaveRecording(Session& s)
{
    const std::optional<Question> question = leaveQuestion(s);
    return !question || leaveAnswered(s, s.ui.ask(*question));
}

bool writeBreakPoints(Session& s, const std::string& path, bool labels, const char* title)
{
    const Document& doc = s.doc;
    std::error_code ec;
    // The paths are compared as text first; equivalent then catches another spelling of the same
    // file. When either path does not exist, equivalent reports into ec and returns false.
    if (path == doc.sourcePath || std::filesystem::equivalent(path, doc.sourcePath, ec)) {
        s.ui.showMessage(path + " is the recording itself: Quillstone never writes over it.", title,
                         MessageIcon::Warning);
        return false;
    }
    // A file that names an empty track would not read back: refused as a split is.
    if (const CutPlan plan = makeCutPlan(doc); !plan.ok()) {
        s.ui.showMessage(plan.refusal, title, MessageIcon::Warning);
        return false;
    }
    std::string text;
    if (labels) {
        text = labelFileText(doc, s.texts.tracks);
    } else {
        CueSheetText cue = cueSheetText(doc, s.texts);
        if (!cue.ok()) {
            s.ui.showMessage(cue.refusal + " A label file (.txt) has no such limit.", title, MessageIcon::Warning);
            return false;
        }
        text = std::move(cue.text);
    }
    if (const std::string why = writeFileAtomically(path, text); !why.empty()) {
        s.ui.showMessage(std::string("Can not write the ") + (labels ? "label file " : "cue sheet ") + path + ": " +
                             why,
                         title, MessageIcon::Warning);
        return false;
    }
    // Reached only after a successful write, so a failed one leaves the save question pending.
    markSaved(s);
    return true;
}

void ExportCueClick(Session& s)
{
    if (!recordingListed(s))
        return;
    const std::string suggested = besideCuePath(s);
    FileRequest request{kExportTitle, folderOf(suggested), suggested,
                        {{"Cue sheet", "*.cue", "cue"}, {"Label file", "*.txt", "txt"}}, "ExportDialog"};
    const std::optional<ChosenFile> chosen = s.ui.chooseSaveFile(request);
    if (!chosen || chosen->path.empty())
        return;
    // A ".txt" or ".cue" name chooses the format whatever the filter says. Otherwise filter 1, the
    // "Label file" entry, writes labels.
    writeBreakPoints(s, chosen->path, writesLabels(chosen->path, chosen->filter == 1), kExportTitle);
}

// A read failure, or an import error on a file that was read, gives one warning box and nullopt.
std::optional<BreakPointImport> readBreakPoints(Session& s, const std::string& path, const char* title)
{
    const TextFile file = readBreakPointFile(path);
    std::string error = file.error;
    BreakPointImport imported;
    if (file.ok()) {
        imported = importBreakPoints(file.text, s.doc);
        error = imported.error;
    }
    if (!error.empty()) {
        s.ui.showMessage("Can not import " + path + ": " + error, title, MessageIcon::Warning);
        return std::nullopt;
    }
    return imported;
}

std::optional<Question> foreignCueQuestion(const Session& s, const BreakPointImport& imported, const char* title)
{
    const std::string& theirs = imported.cueFile;
    const std::string& recording = s.doc.sourcePath;
    // No question when the cue sheet names no file or names the recording's file name exactly.
    if (theirs.empty() || theirs == fileNameOf(recording))
        return std::nullopt;
    // Another case names the same file where the file system ignores case.
    std::error_code ec;
    if (std::filesystem::equivalent(folderOf(recording) + theirs, recording, ec))
        return std::nullopt;
    return yesNoQuestion("This cue sheet was written for \"" + theirs + "\". Import its break points anyway?", title);
}

// Example: the document has 2 breaks and the file has times at second 0 (offset 40), 95 and 210.
// The text reads "The recording has 2 break points already. Replace them with the 2 break points
// of X.cue, or add those to them?"
std::optional<Question> importQuestion(const Session& s, const BreakPointImport& imported, const std::string& path)
{
    const int breaks = s.doc.breakCount;
    if (breaks <= 0)
        return std::nullopt;
    const BreakSnapshot snapshot = snapshotOf(imported);
    // A time on second 0 moves the first track's start: no break point.
    const auto theirs = static_cast<size_t>(
        std::count_if(snapshot.begin(), snapshot.end(), [](const auto& b) { return b.first > 0; }));
    const char* them = breaks == 1 ? "it" : "them";
    std::string text = "The recording has " + counted(static_cast<size_t>(breaks), "break point", "break points") +
                       " already. Replace " + them + " with the " + counted(theirs, "break point", "break points") +
                       " of " + fileNameOf(path) + ", or add those to " + them + "?";
    return Question{kImportTitle,
                    std::move(text),
                    {{Choice::Replace, "&Replace them"}, {Choice::Add, "&Add to them"}, {Choice::Cancel, {}}},
                    Choice::Cancel,
                    Choice::Cancel,
                    "ImportBox"};
}

void importAnswered(Session& s, const BreakPointImport& imported, const std::string& path, Choice answer)
{
    // Checked again here because the answer may come after the question was built.
    if (s.refuseWhileBusy())
        return;
    // recordEdit runs before the document changes and only for Replace or Add, so a Cancel records
    // nothing.
    if (answer == Choice::Replace || answer == Choice::Add)
        recordEdit(s, edit::kImport);
    if (answer == Choice::Replace) {
        // The file's cuts replace every one: its titles, or the typed ones,
        // go on its tracks in order, as a sleeve's list does.
        applyImport(s.doc, imported);
        // What the file does not say stays as it was: a list of bare times
        // leaves the titles typed, a label file the album's texts.
        const AlbumTexts theirs = imported.albumTexts();
        const bool titled = std::any_of(theirs.tracks.begin(), theirs.tracks.end(),
                                        [](const TrackText& t) { return !t.empty(); });
        if (titled)
            s.texts.tracks = theirs.tracks;
        takeAlbumFields(s.texts, theirs);
    } else if (answer == Choice::Add) {
        const ImportAdded added = addImport(s.doc, imported, s.texts);
        if (!added.ok()) {
            s.ui.showMessage("Can not add the break points of " + path + ": " + added.refusal, kImportTitle,
                             MessageIcon::Warning);
            // A refused add returns before the texts, the saved state and the display are touched.
            return;
        }
    } else {
        return;
    }
    // The texts are laid on the new tracks already: by position for a
    // replace, by their cuts for an add.
    layTexts(s);
    // The saved state becomes the imported file's break points and the texts as now laid.
    s.savedBreaks = snapshotOf(imported);
    s.savedTexts = s.texts;
    redrawBreakPoints(s);
    s.announce(Change::Texts);
}

void ImportBreaksClick(Session& s)
{
    if (s.refuseWhileBusy())
        return;
    if (!recordingListed(s))
        return;
    const FileRequest request{kImportTitle, s.doc.sourceFolder, {},
                              {{"Cue sheets and label files", "*.cue *.txt", {}}, {"All files", "*", {}}},
                              "ImportDialog"};
    const std::optional<std::string> path = s.ui.chooseOpenFile(request);
    if (!path || path->empty())
        return;
    const std::optional<BreakPointImport> imported = readBreakPoints(s, *path, kImportTitle);
    if (!imported)
        return;
    // Declining the foreign-file question ends the import before the replace-or-add question is
    // asked.
    if (const auto foreign = foreignCueQuestion(s, *imported, kImportTitle); foreign && s.ui.ask(*foreign) != Choice::Yes)
        return;
    const std::optional<Question> question = importQuestion(s, *imported, *path);
    // With no breaks set there is no question, and the import replaces.
    importAnswered(s, *imported, *path, question ? s.ui.ask(*question) : Choice::Replace);
}

void offerBesideCue(Session& s)
{
    const std::string path = besideCuePath(s);
    std::error_code ec;
    // Only a regular file is offered; a folder or a missing name asks nothing.
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    if (s.ui.ask(yesNoQuestion(fileNameOf(path) + " lies beside the recording. Load the break points it holds?",
                               kBesideTitle, Choice::Yes)) != Choice::Yes)
        return;
    const std::optional<BreakPointImport> imported = readBreakPoints(s, path, kBesideTitle);
    if (!imported)
        return;
    if (const auto foreign = foreignCueQuestion(s, *imported, kBesideTitle); foreign && s.ui.ask(*foreign) != Choice::Yes)
        return;
    // Just opened: there are no break points to replace.
    applyImport(s.doc, *imported);
    // Unlike a Replace import, the album texts are taken whole from the file, since a recording
    // just opened has none of its own to keep.
    s.texts = imported->albumTexts();
    layTexts(s);
    s.savedBreaks = snapshotOf(*imported);
    s.savedTexts = s.texts;
    redrawBreakPoints(s);
    s.announce(Change::Texts);
}

} // namespace qs
