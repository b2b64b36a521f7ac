#include "session/GenerateFiles.h"

#include "core/document/CutPlan.h"
#include "core/text/MessageTexts.h"
#include "export/Generation.h"
#include "session/BreakControls.h"
#include "session/EnableSets.h"

#include <algorithm>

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
    if (s.refuseWhileBusy())
        return;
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
    if (!s.generating)
        return;
    s.stopWriting = true;
    s.jobs.cancel();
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

void stopForClose(Session& s)
{
    s.jobs.cancel();
}

namespace {

// What the writing job hands back: the result, and the plan's track count
// for Label11.
struct GenerationJob {
    GenerationResult result;
    int planned = 0;
};

} // namespace

void Button3Click(Session& s, const GenerationOptions& options, std::function<void()> then)
{
    if (s.refuseWhileBusy() || s.doc.sourcePath.empty())
        return;
    Surface& ui = s.ui;
    rebuildTracks(s);
    // Cuts that leave a track empty are refused before anything is written.
    CutPlan plan = makeCutPlan(s.doc);
    if (!plan.ok()) {
        ui.showMessage(plan.refusal, msg::kErrorTitle, MessageIcon::Warning);
        return;
    }
    const std::string folder = ui.outputFolder();
    // The question comes here, on the window's thread, before anything is
    // written; the writing thread only applies its answer.
    ExistingAnswer answer = ExistingAnswer::No;
    const std::vector<std::string> asked = existingTrackNames(plan, folder, options);
    if (!asked.empty()) {
        switch (ui.ask(replaceTracksQuestion(asked, folder))) {
        case Choice::Yes: answer = ExistingAnswer::Replace; break;
        case Choice::WriteMissing: answer = ExistingAnswer::WriteMissing; break;
        default: answer = ExistingAnswer::No; break;
        }
        // "No" writes nothing, and the window ends as after any refusal.
        if (answer == ExistingAnswer::No) {
            ui.setProgressPosition(0);
            ui.setLabelVisible(LabelId::Label8, false);
            ui.setLabelText(LabelId::Label11, "");
            applyEnableSet(ui, EnableSetId::GeneratedSet);
            if (then)
                then();
            return;
        }
    }
    applyEnableSet(ui, EnableSetId::GeneratingSet);
    ui.setLabelVisible(LabelId::Label8, true);

    s.stopWriting = false;
    s.writingFolder = folder;
    const bool openWasEnabled = ui.isEnabled(ControlId::Open1);
    s.generating = true;
    ui.setEnabled(ControlId::Open1, false);

    std::function<GenerationJob(const JobControl&)> work = [&s, plan = std::move(plan), folder, options, answer,
                                                            asked](const JobControl& job) {
        GenerationObserver observer;
        // The name the track is written under: with the fixed names, the track
        // grid's File Name cell, both being trackFileName.
        observer.trackStarted = [&job, &s](int, const TrackCut& cut) {
            job.post([&s, name = cut.fileName] {
                s.ui.setLabelVisible(LabelId::Label8, true);
                s.ui.setLabelText(LabelId::Label8, kWriting);
                s.ui.setLabelText(LabelId::Label11, name);
            });
        };
        observer.copyStarted = [&job, &s] {
            job.post([&s] {
                s.ui.setProgressRange(0, 100);
                s.ui.setProgressPosition(0);
            });
        };
        // Every step is shown (a hundred events a track at most).
        observer.percent = [&job, &s](int percent) { job.post([&s, percent] { s.ui.setProgressPosition(percent); }); };
        // "Stop Writing", Esc and closing the window all cancel the job.
        observer.stopRequested = [&job] { return job.cancelled(); };
        // Names that turned up after the question were not agreed to: they stay.
        observer.replaceExisting = [answer, &asked](const std::vector<std::string>& names) {
            for (const std::string& name : names)
                if (std::find(asked.begin(), asked.end(), name) == asked.end())
                    return ExistingAnswer::No;
            return answer;
        };
        return GenerationJob{generateTracks(plan, folder, observer, options), static_cast<int>(plan.tracks.size())};
    };
    std::function<void(JobEnd<GenerationJob>)> done = [&s, openWasEnabled, asked,
                                                       then = std::move(then)](JobEnd<GenerationJob> end) {
        Surface& ui = s.ui;
        ui.setEnabled(ControlId::Open1, openWasEnabled);
        s.generating = false;
        GenerationResult result;
        int planned = 0;
        if (end.result) {
            result = std::move(end.result->result);
            planned = end.result->planned;
        } else {
            // The run itself failed (out of memory): nothing is known whole.
            result.message = "Can not write the tracks: " + end.failureText();
        }
        // A name that turned up after the question is a refusal to be said.
        if (!result.ok() && !result.stopped && result.message.empty() && result.existing != asked)
            result.message = existingTracksText(result.existing, s.writingFolder);
        const bool stoppedByUser = result.stopped && s.stopWriting && !ui.closing();
        s.stopWriting = false;
        ui.setProgressPosition(0);
        if (stoppedByUser || (!result.ok() && !result.missing.empty())) {
            // A stop or a failure while writing: what is whole, and what is not.
            ui.setLabelVisible(LabelId::Label8, false);
            ui.setLabelText(LabelId::Label11, stoppedText(result.missing, planned));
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
        if (then)
            then();
    };
    s.jobs.start<GenerationJob>(JobKind::Generate, std::move(work), std::move(done));
}

} // namespace qs
