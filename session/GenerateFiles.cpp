#include "session/GenerateFiles.h"

#include "core/document/CutPlan.h"
#include "core/text/MessageTexts.h"
#include "export/Generation.h"
#include "session/BreakControls.h"
#include "session/BusyScope.h"
#include "session/EnableSets.h"

namespace qs {

namespace {
constexpr const char* kWriting = "Writing...";
constexpr const char* kDone = "Done";
constexpr const char* kReplaceTitle = "Generate Files";
} // namespace

GenerationOptions generationOptions(const Session& s)
{
    GenerationOptions o = s.trackFiles;
    o.texts = s.texts;
    return o;
}

void setTrackFileOptions(Session& s, const GenerationOptions& chosen)
{
    FlacEncoderFactory encoder = std::move(s.trackFiles.flacEncoder);
    s.trackFiles = chosen;
    s.trackFiles.texts = {};
    s.trackFiles.flacEncoder = std::move(encoder);
    redrawTrackNames(s);
}

std::vector<std::string> plannedTrackNames(const Session& s, const GenerationOptions& options)
{
    if (s.doc.sourcePath.empty() || s.doc.trackCount <= 0)
        return {};
    GenerationOptions withTexts = options;
    withTexts.texts = s.texts;
    return trackNames(makeCutPlan(s.doc), withTexts);
}

void stopWriting(Session& s)
{
    if (s.generating)
        s.stopWriting = true;
}

Question stopAndCloseQuestion(const std::string& folder)
{
    Question q;
    q.title = "Quillstone";
    q.text = "Track files are being written to " + folder + ". Stop and close?";
    q.answers = {{Choice::Yes, "Stop and close"}, {Choice::No, "Keep writing"}};
    q.defaultAnswer = Choice::No;
    q.escapeAnswer = Choice::No;
    q.boxName = "StopAndCloseBox";
    return q;
}

std::string stoppedText(const std::vector<int>& missing, int planned)
{
    return "Stopped: " + wholeTracksText(missing, planned);
}

Question replaceTracksQuestion(const std::vector<std::string>& names, const std::string& folder)
{
    Question q = yesNoQuestion(existingTracksText(names, folder) + " Replace them?", kReplaceTitle);
    q.answers = {{Choice::Yes, {}}, {Choice::WriteMissing, "Write the &missing ones"}, {Choice::No, {}}};
    q.boxName = "ReplaceTracksBox";
    return q;
}

void Button3Click(Session& s) { Button3Click(s, generationOptions(s)); }

void Button3Click(Session& s, const GenerationOptions& options)
{
    if (s.generating || s.loading || s.doc.sourcePath.empty())
        return;
    Surface& ui = s.ui;
    rebuildTracks(s);
    // Cuts that leave a track empty are refused before anything is written.
    const CutPlan plan = makeCutPlan(s.doc);
    if (!plan.ok()) {
        ui.showMessage(plan.refusal, msg::kErrorTitle, MessageIcon::Warning);
        return;
    }
    applyEnableSet(ui, EnableSetId::GeneratingSet);
    ui.setLabelVisible(LabelId::Label8, true);

    GenerationObserver observer;
    // The name the track is written under: with the fixed names, the track
    // grid's File Name cell, both being trackFileName.
    observer.trackStarted = [&ui](int, const TrackCut& cut) {
        ui.setLabelVisible(LabelId::Label8, true);
        ui.setLabelText(LabelId::Label8, kWriting);
        ui.setLabelText(LabelId::Label11, cut.fileName);
    };
    observer.copyStarted = [&ui] {
        ui.setProgressRange(0, 100);
        ui.setProgressPosition(0);
    };
    observer.percent = [&ui](int percent) { ui.setProgressPosition(percent); };
    observer.pump = [&ui] { ui.processEvents(); };
    // Closing the window stops too: the close has asked already.
    observer.stopRequested = [&ui, &s] { return ui.closing() || s.stopWriting; };
    const std::string folder = ui.outputFolder();
    observer.replaceExisting = [&ui, &folder](const std::vector<std::string>& names) {
        switch (ui.ask(replaceTracksQuestion(names, folder))) {
        case Choice::Yes: return ExistingAnswer::Replace;
        case Choice::WriteMissing: return ExistingAnswer::WriteMissing;
        default: return ExistingAnswer::No;
        }
    };

    GenerationResult result;
    s.stopWriting = false;
    s.writingFolder = folder;
    {
        const BusyScope busy(s, &Session::generating);
        result = generateTracks(plan, folder, observer, options);
    }
    const bool stoppedByUser = result.stopped && s.stopWriting && !ui.closing();
    s.stopWriting = false;
    ui.setProgressPosition(0);
    if (stoppedByUser || (!result.ok() && !result.missing.empty())) {
        // A stop or a failure while writing: what is whole, and what is not.
        ui.setLabelVisible(LabelId::Label8, false);
        ui.setLabelText(LabelId::Label11, stoppedText(result.missing, static_cast<int>(plan.tracks.size())));
    } else if (!result.ok()) {
        // Refused before anything was written.
        ui.setLabelVisible(LabelId::Label8, false);
        ui.setLabelText(LabelId::Label11, "");
    } else {
        ui.setLabelText(LabelId::Label11, kDone);
    }
    applyEnableSet(ui, EnableSetId::GeneratedSet);
    if (!result.message.empty())
        ui.showMessage(result.message, msg::kErrorTitle, MessageIcon::Warning);
}

} // namespace qs
