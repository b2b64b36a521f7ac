/*
 * Handles Open and Re-load: both ignore the click during a load or generation, set
 * keepBreaksOnLoad (0 for Open, 1 for Re-load), disable the controls, load, then apply the
 * loaded-file set. loadSourceFile checks the whole header in a scratch copy before committing
 * anything, then shows the details, scans the silence and rebuilds the tracks.
 */
#include "core/Load.h"

#include "core/BusyScope.h"
#include "core/ByteStream.h"
#include "core/EnableSets.h"
#include "core/FileDetails.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Silence.h"
#include "core/Tracks.h"
#include "core/WaveHeader.h"

namespace qs {

namespace {

// Hides the Loading label again and returns false, so each refusal is a single return statement.
bool refuse(Session& s, const char* text)
{
    s.ui.showMessage(text, msg::kErrorTitle, MessageIcon::Warning);
    s.ui.setLabelVisible(LabelId::Label8, false);
    return false;
}

} // namespace

void Open1Click(Session& s)
{
    if (s.loading || s.generating)
        return;
    const std::optional<std::string> path = s.ui.askOpenFile();
    if (!path)
        return;
    Document& doc = s.doc;
    doc.sourcePath = *path;
    doc.sourceFolder = folderOf(doc.sourcePath);
    s.ui.presetOutputFolder(doc.sourceFolder);
    s.ui.setLabelText(LabelId::Label15, s.ui.outputFolder());
    doc.keepBreaksOnLoad = 0;
    applyEnableSet(s.ui, EnableSetId::AllDisabledSet);
    loadSourceFile(s, doc.sourcePath);
    applyEnableSet(s.ui, EnableSetId::FileLoadedSet);
}

void Button4Click(Session& s)
{
    if (s.loading || s.generating)
        return;
    s.doc.keepBreaksOnLoad = 1;
    applyEnableSet(s.ui, EnableSetId::AllDisabledSet);
    loadSourceFile(s, s.doc.sourcePath);
    applyEnableSet(s.ui, EnableSetId::FileLoadedSet);
}

bool loadSourceFile(Session& s, const std::string& path)
{
    // Scoped over Session::loading, the flag both click handlers test before they start a load.
    const BusyScope busy(s, &Session::loading);
    Document& doc = s.doc;
    Surface& ui = s.ui;
    ui.setLabelVisible(LabelId::Label8, true);
    ui.setLabelText(LabelId::Label8, "Loading...");

    // The stream is closed when it goes out of scope, once, on every path.
    const std::unique_ptr<FileByteStream> stream = FileByteStream::open(path);
    if (!stream)
        return refuse(s, msg::kCannotOpen);

    // The header goes into a scratch copy: a refused file leaves the previous
    // document whole, its format included, matching the grids still on screen.
    WaveInfo info = doc.waveInfo;
    int64_t dataStart = 0;
    if (readWaveHeader(*stream, info, dataStart) == 0)
        return refuse(s, msg::kNotWav);
    if (!formatAccepted(info))
        return refuse(s, msg::kFormatRefused);
    // Duration in seconds; formatAccepted already demands a blockAlign and rate of at least 1.
    // E.g. 1,764,000 bytes at 4-byte frames and 44100 Hz is 10 s.
    if (static_cast<double>(info.audioBytes) / info.blockAlign / info.samplesPerSec > kSecondCapacity)
        return refuse(s, msg::kTooLong);

    doc.waveInfo = info;
    doc.dataStart = dataStart;
    showFileDetails(s);
    // Reads doc.waveInfo and doc.dataStart, so it must follow the commit above.
    scanSilence(s, *stream);

    applyEnableSet(ui, EnableSetId::LoadSucceededSet);
    ui.setTimerEnabled(false);
    ui.setLabelVisible(LabelId::Label8, false);
    // Clears the rows of the previous load's trackCount; rebuildTracks clears only with the new
    // count, which can be smaller.
    clearTrackGrid(s);
    rebuildTracks(s);
    return true;
}

} // namespace qs
